// The Windows host's files, one division of the back end:
//  - WinFile, the host's open file: one ReadFile, WriteFile, SetFilePointerEx, SetEndOfFile,
//    FlushFileBuffers or LockFileEx per call;
//  - what the system says of a file: its facts and identity (FileInfo.h);
//  - the sharing field of an open mode as FILE_SHARE_* bits (ShareMode.h);
//  - the system's text for an error code, and the C library's words for it (SystemText.h);
//  - the file streams' files (Host::OpenStream);
//  - whether another open refuses a writer (Host::FileInUse).
// Opening, making, renaming and removing files are the host's own calls, in WinHost.cpp.
#include "platform/win32/WinFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileInUse.h"
#include "platform/win32/FileInfo.h"
#include "platform/win32/ShareMode.h"
#include "platform/win32/SystemText.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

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

// --- File facts ----------------------------------------------------------------------------------
// A file's facts through GetFileInformationByHandleEx, its identity through
// GetFileInformationByHandle.
std::optional<FileFacts> RegularFileInfo(HANDLE file) {
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  if (::GetFileType(file) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
      !::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard))
    return std::nullopt;
  if (standard.Directory || (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  const auto lastWrite = static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart);
  return FileFacts{basic.FileAttributes,
                   {static_cast<DWORD>(lastWrite & 0xFFFFFFFFu), static_cast<DWORD>(lastWrite >> 32)},
                   static_cast<std::uint64_t>(standard.EndOfFile.QuadPart)};
}

UniqueHandle OpenForAttributes(const std::wstring& path) {
  // Attributes only, which no sharing mode guards; backup semantics, so that a folder opens too
  // and is told apart by its facts rather than by an error.
  return UniqueHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<FileFacts> RegularFileInfo(const std::wstring& path) {
  const UniqueHandle file = OpenForAttributes(path);
  if (!file.Valid()) return std::nullopt;
  return RegularFileInfo(file.Get());
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  if (!::GetFileInformationByHandle(a, &first) || !::GetFileInformationByHandle(b, &second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

// --- Sharing modes -------------------------------------------------------------------------------
// The table from an open mode's sharing field to the FILE_SHARE_* bits.
std::optional<DWORD> ShareModeFor(std::uint32_t mode) {
  static constexpr DWORD kShare[] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
  const std::uint32_t index = (mode & 0xF0u) >> 4;
  if (index >= std::size(kShare)) return std::nullopt;
  return kShare[index];
}

// --- The system's text for an error --------------------------------------------------------------
std::string SystemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring_view message(text, length);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
    message.remove_suffix(1);
  std::string reason = Utf8Text(message);
  if (text != nullptr) ::LocalFree(text);
  if (reason.empty()) return "System error " + std::to_string(error);
  return reason;
}

// The C runtime's errno for each code it maps; any other is EINVAL, as there.
std::string LibraryText(DWORD error) {
  struct Mapped {
    DWORD error;
    int number;
  };
  static constexpr Mapped kErrnos[] = {
      {ERROR_FILE_NOT_FOUND, ENOENT},      {ERROR_PATH_NOT_FOUND, ENOENT},
      {ERROR_INVALID_DRIVE, ENOENT},       {ERROR_NO_MORE_FILES, ENOENT},
      {ERROR_BAD_NETPATH, ENOENT},         {ERROR_BAD_NET_NAME, ENOENT},
      {ERROR_BAD_PATHNAME, ENOENT},        {ERROR_FILENAME_EXCED_RANGE, ENOENT},
      {ERROR_TOO_MANY_OPEN_FILES, EMFILE}, {ERROR_ACCESS_DENIED, EACCES},
      {ERROR_CURRENT_DIRECTORY, EACCES},   {ERROR_NETWORK_ACCESS_DENIED, EACCES},
      {ERROR_CANNOT_MAKE, EACCES},         {ERROR_FAIL_I24, EACCES},
      {ERROR_DRIVE_LOCKED, EACCES},        {ERROR_LOCK_FAILED, EACCES},
      {ERROR_NOT_LOCKED, EACCES},          {ERROR_SEEK_ON_DEVICE, EACCES},
      {ERROR_INVALID_HANDLE, EBADF},       {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
      {ERROR_NOT_ENOUGH_QUOTA, ENOMEM},    {ERROR_NOT_SAME_DEVICE, EXDEV},
      {ERROR_FILE_EXISTS, EEXIST},         {ERROR_ALREADY_EXISTS, EEXIST},
      {ERROR_DISK_FULL, ENOSPC},           {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
      {ERROR_BROKEN_PIPE, EPIPE},
  };
  int number = EINVAL;
  // The write-protect to sharing-buffer range is "no access" as a whole.
  if (error >= ERROR_WRITE_PROTECT && error <= ERROR_SHARING_BUFFER_EXCEEDED) number = EACCES;
  for (const Mapped& mapped : kErrnos)
    if (mapped.error == error) number = mapped.number;
  return std::strerror(number);
}

// --- File streams --------------------------------------------------------------------------------
// The file streams' files on Windows: CreateFileW with the system's own sharing modes, then
// ReadFile and SetFilePointerEx, with the system's text as the reason of a failure.
namespace {

class WinStreamFile final : public StreamFile {
public:
  WinStreamFile(UniqueHandle file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  std::uint64_t Size() const override { return size_; }

  std::optional<std::size_t> Read(void* destination, std::size_t count, std::string& reason) override {
    const auto ask = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(file_.Get(), destination, ask, &got, nullptr)) {
      reason = SystemText(::GetLastError());
      return std::nullopt;
    }
    return got;
  }

  bool Seek(std::uint64_t position, std::string& reason) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    if (position > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
      reason = SystemText(ERROR_NEGATIVE_SEEK);
      return false;
    }
    if (!::SetFilePointerEx(file_.Get(), to, nullptr, win32::kFromFileStart)) {
      reason = SystemText(::GetLastError());
      return false;
    }
    return true;
  }

private:
  UniqueHandle file_;
  std::uint64_t size_;
};

std::unique_ptr<StreamFile> StreamRefused(std::string& reason, std::string text) {
  reason = std::move(text);
  return nullptr;
}

}  // namespace

std::unique_ptr<StreamFile> WinHost::OpenStream(const std::string& path, std::uint32_t mode, std::string& reason) {
  const std::optional<DWORD> share = ShareModeFor(mode);
  if (!share) return StreamRefused(reason, SystemText(ERROR_INVALID_PARAMETER));
  UniqueHandle file(::CreateFileW(WideText(path).c_str(), GENERIC_READ, *share, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) return StreamRefused(reason, SystemText(::GetLastError()));
  const std::optional<FileFacts> info = RegularFileInfo(file.Get());
  if (!info) return StreamRefused(reason, "Not a regular file");
  return std::make_unique<WinStreamFile>(std::move(file), info->size);
}

// --- Files in use --------------------------------------------------------------------------------
// Whether another open refuses a writer on Windows: an open for writing that shares
// everything fails with a sharing violation exactly then. Nothing is written.
bool WinHost::FileInUse(const std::string& path, FolderNameCache* /*names*/) {
  const HANDLE file =
      ::CreateFileW(WideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, win32::kNormalAttributes, nullptr);
  if (file != win32::kInvalidHandle) {
    ::CloseHandle(file);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace pellorin
