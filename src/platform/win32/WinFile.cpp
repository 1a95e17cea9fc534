// The Windows host's files: one ReadFile, WriteFile, SetFilePointerEx, SetEndOfFile,
// FlushFileBuffers or LockFileEx per call.
#include "platform/win32/WinFile.h"

namespace pellorin {
namespace {

// Every byte from offset 0 to the largest one.
constexpr DWORD kWholeLow = 0xFFFFFFFFu, kWholeHigh = 0xFFFFFFFFu;

}  // namespace

std::uint32_t WinFile::Read(void* destination, std::uint32_t count) {
  DWORD got = 0;
  return ::ReadFile(handle_.Get(), destination, count, &got, nullptr) ? got : 0;
}

std::uint32_t WinFile::Write(const void* source, std::uint32_t count) {
  DWORD put = 0;
  return ::WriteFile(handle_.Get(), source, count, &put, nullptr) ? put : 0;
}

std::optional<std::uint64_t> WinFile::Position() {
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(handle_.Get(), LARGE_INTEGER{}, &position, win32::kFromPosition)) return std::nullopt;
  return static_cast<std::uint64_t>(position.QuadPart);
}

bool WinFile::MoveTo(std::uint64_t position) {
  LARGE_INTEGER target{};
  target.QuadPart = static_cast<LONGLONG>(position);
  return target.QuadPart >= 0 && ::SetFilePointerEx(handle_.Get(), target, nullptr, win32::kFromFileStart) != 0;
}

std::optional<std::uint64_t> WinFile::Length() {
  // The size is asked for, so the position is never moved.
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle_.Get(), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool WinFile::Truncate(std::uint64_t length) {
  // SetEndOfFile cuts at the position, which is put back afterwards.
  const std::optional<std::uint64_t> position = Position();
  if (!position) return false;
  const bool cut = MoveTo(length) && ::SetEndOfFile(handle_.Get());
  return MoveTo(*position) && cut;
}

bool WinFile::Sync() { return ::FlushFileBuffers(handle_.Get()) != 0; }

bool WinFile::TakeHold(Hold hold) {
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (hold == Hold::Updating ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  OVERLAPPED from{};  // offset 0
  return ::LockFileEx(handle_.Get(), flags, 0, kWholeLow, kWholeHigh, &from) != 0;
}

bool WinFile::TakeUpdatingHold() {
  constexpr DWORD kPauseMs = 5;
  for (unsigned waited = 0;; waited += kPauseMs) {
    if (TakeHold(Hold::Updating)) return true;
    // Another file's hold answers ERROR_LOCK_VIOLATION; anything else will not pass by waiting.
    if (::GetLastError() != ERROR_LOCK_VIOLATION || waited >= kUpdatingHoldPatienceMs) return false;
    ::Sleep(kPauseMs);
  }
}

bool WinFile::ReleaseHold() {
  OVERLAPPED from{};
  return ::UnlockFileEx(handle_.Get(), 0, kWholeLow, kWholeHigh, &from) != 0;
}

std::optional<std::uint64_t> WinFile::Identity() {
  // The volume's serial and the file's 128-bit ID (FileIdInfo); where the file system cannot
  // give those (FAT, older systems), the 32-bit serial and the 64-bit index. One file system
  // always gives the same of the two.
  unsigned char id[24] = {};
  FILE_ID_INFO info{};
  BY_HANDLE_FILE_INFORMATION basic{};
  if (::GetFileInformationByHandleEx(handle_.Get(), FileIdInfo, &info, sizeof info)) {
    for (int i = 0; i < 8; ++i) id[i] = static_cast<unsigned char>(info.VolumeSerialNumber >> (8 * i));
    for (int i = 0; i < 16; ++i) id[8 + i] = info.FileId.Identifier[i];
  } else if (::GetFileInformationByHandle(handle_.Get(), &basic)) {
    const std::uint64_t index = (std::uint64_t{basic.nFileIndexHigh} << 32) | basic.nFileIndexLow;
    for (int i = 0; i < 4; ++i) id[i] = static_cast<unsigned char>(basic.dwVolumeSerialNumber >> (8 * i));
    for (int i = 0; i < 8; ++i) id[8 + i] = static_cast<unsigned char>(index >> (8 * i));
  } else {
    return std::nullopt;
  }
  // FNV-1a over the serial and the ID, so that no part's bits hide another's.
  std::uint64_t identity = 0xCBF29CE484222325u;
  for (const unsigned char byte : id) identity = (identity ^ byte) * 0x100000001B3u;
  return identity;
}

}  // namespace pellorin
