// Making, shortening, syncing, holding, renaming and removing files on Windows: CREATE_NEW,
// SetEndOfFile, FlushFileBuffers, LockFileEx, MoveFileExW and DeleteFileW.
#include "support/FileLifecycle.h"

#include "platform/FileEvents.h"
#include "platform/win32/FullPath.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Windows.h"
#include "support/win32/HostHandle.h"

namespace pellorin {

FileHandle FileCreateNew(const std::string& hostPath) {
  // Every opener that would write, or that would not let this handle write, is refused, as
  // every opener of the layer is on Linux; a reader that lets others write may look, as any
  // reader may on Linux. Removal is shared: a journal is removed, or set aside, while it is held.
  const std::wstring wide = WideText(hostPath);
  const FileHandle handle =
      Adopt(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (FileEvents* events = ArmedFileEvents(); events != nullptr && handle != INVALID_HANDLE_VALUE) {
    const std::string path = EventPath(wide);
    events->Created(path);
    events->Opened(handle, path, false);
  }
  return handle;
}

bool FileTruncate(FileHandle handle, std::uint32_t length) {
  if (!ValidHandle(handle) || length > kMaxFilePosition) return false;
  if (FileEvents* events = ArmedFileEvents()) events->BeforeTruncate(handle);
  // SetEndOfFile cuts at the position, which is put back afterwards.
  const std::optional<std::int64_t> position = CurrentPosition(Host(handle));
  if (!position) return false;
  const bool cut = MovePosition(Host(handle), length) && ::SetEndOfFile(Host(handle));
  return MovePosition(Host(handle), *position) && cut;
}

bool FileSync(FileHandle handle) {
  if (!ValidHandle(handle) || !::FlushFileBuffers(Host(handle))) return false;
  if (FileEvents* events = ArmedFileEvents()) events->Synced(handle);
  return true;
}

namespace {

// Every byte from offset 0 to the largest one.
constexpr DWORD kWholeLow = 0xFFFFFFFFu, kWholeHigh = 0xFFFFFFFFu;

}  // namespace

bool FileTakeHold(FileHandle handle, Hold hold) {
  if (!ValidHandle(handle)) return false;
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (hold == Hold::Updating ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  OVERLAPPED from{};  // offset 0
  return ::LockFileEx(Host(handle), flags, 0, kWholeLow, kWholeHigh, &from) != 0;
}

bool FileTakeUpdatingHold(FileHandle handle) {
  constexpr DWORD kPauseMs = 5;
  for (unsigned waited = 0;; waited += kPauseMs) {
    if (FileTakeHold(handle, Hold::Updating)) return true;
    // Another handle's hold answers ERROR_LOCK_VIOLATION; anything else will not pass by waiting.
    if (::GetLastError() != ERROR_LOCK_VIOLATION || waited >= kUpdatingHoldPatienceMs) return false;
    ::Sleep(kPauseMs);
  }
}

bool FileReleaseHold(FileHandle handle) {
  if (!ValidHandle(handle)) return false;
  OVERLAPPED from{};
  return ::UnlockFileEx(Host(handle), 0, kWholeLow, kWholeHigh, &from) != 0;
}

bool FileIdentity(FileHandle handle, std::uint64_t& identity) {
  if (!ValidHandle(handle)) return false;
  // The volume's serial and the file's 128-bit ID (FileIdInfo); where the file system cannot
  // give those (FAT, older systems), the 32-bit serial and the 64-bit index. One file system
  // always gives the same of the two.
  unsigned char id[24] = {};
  FILE_ID_INFO info{};
  BY_HANDLE_FILE_INFORMATION basic{};
  if (::GetFileInformationByHandleEx(Host(handle), FileIdInfo, &info, sizeof info)) {
    for (int i = 0; i < 8; ++i) id[i] = static_cast<unsigned char>(info.VolumeSerialNumber >> (8 * i));
    for (int i = 0; i < 16; ++i) id[8 + i] = info.FileId.Identifier[i];
  } else if (::GetFileInformationByHandle(Host(handle), &basic)) {
    const std::uint64_t index = (std::uint64_t{basic.nFileIndexHigh} << 32) | basic.nFileIndexLow;
    for (int i = 0; i < 4; ++i) id[i] = static_cast<unsigned char>(basic.dwVolumeSerialNumber >> (8 * i));
    for (int i = 0; i < 8; ++i) id[8 + i] = static_cast<unsigned char>(index >> (8 * i));
  } else {
    return false;
  }
  // FNV-1a over the serial and the ID, so that no part's bits hide another's.
  identity = 0xCBF29CE484222325u;
  for (const unsigned char byte : id) identity = (identity ^ byte) * 0x100000001B3u;
  return true;
}

bool FileRename(const std::string& from, const std::string& to) {
  const std::wstring wideFrom = WideText(from), wideTo = WideText(to);
  if (FileEvents* events = ArmedFileEvents()) events->BeforeRename(EventPath(wideFrom), EventPath(wideTo));
  return ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool FileRemove(const std::string& hostPath) {
  const std::wstring wide = WideText(hostPath);
  if (FileEvents* events = ArmedFileEvents()) events->BeforeRemove(EventPath(wide));
  return ::DeleteFileW(wide.c_str()) != 0;
}

}  // namespace pellorin
