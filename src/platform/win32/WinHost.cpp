// The Windows host itself (Host::Default) and its calls on names, one division of the back end:
// CreateFileW with the mode's access and the system's own sharing modes, CREATE_NEW,
// MoveFileExW, DeleteFileW, and FlushFileBuffers of a folder; and the last failure of each thread, with the system's text for its code.
#include "platform/win32/WinHost.h"

#include <iterator>
#include <optional>

#include "platform/WinPath.h"
#include "platform/win32/FileInfo.h"
#include "platform/win32/FullPath.h"
#include "platform/win32/ShareMode.h"
#include "platform/win32/SystemText.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/Windows.h"

namespace pellorin {

namespace {
thread_local std::optional<HostFailure> lastFailure;
}  // namespace

HostFailure WindowsFailure(std::string_view doing, unsigned long error) {
  std::string text = SystemText(error);
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return {std::string(doing), static_cast<std::uint32_t>(error), std::move(text)};
}

std::nullptr_t NoteFailure(HostFailure failure) {
  const DWORD error = failure.code;
  lastFailure = std::move(failure);
  ::SetLastError(error);  // as the failed call left it, for its caller
  return nullptr;
}

bool NoteFailed(std::string_view doing) {
  NoteFailure(WindowsFailure(doing, ::GetLastError()));
  return false;
}

std::optional<HostFailure> WinHost::LastFailure() { return lastFailure; }

Host& Host::Default() {
  static WinHost host;
  return host;
}

std::unique_ptr<HostFile> WinHost::OpenFile(const std::string& path, std::uint32_t mode,
                                            std::uint32_t flagsAndAttributes) {
  static constexpr DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  const std::uint32_t access = mode & 3u;
  const std::optional<DWORD> share = ShareModeFor(mode);
  if (access >= std::size(kAccess) || !share) return NoteFailure(WindowsFailure("open", ERROR_INVALID_PARAMETER));
  // Removal is always shared: the layer's users remove a file they still hold (a journal) and
  // rely on that as on Linux, where no lock stands in the way of unlink.
  const std::wstring wide = WideText(path);
  UniqueHandle file(::CreateFileW(wide.c_str(), kAccess[access], *share | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  flagsAndAttributes, nullptr));
  if (!file.Valid()) return NoteFailure(WindowsFailure("open", ::GetLastError()));
  const std::optional<FileFacts> info = RegularFileInfo(file.Get());
  // Write access to a read-only file is refused here too: a system that keeps the attribute
  // as permission bits (Wine) lets an administrator through, as the bits do not stop root.
  const bool readOnly = info && access != 0 && (info->attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (!info || readOnly) {
    HostFailure failure = readOnly ? HostFailure{"open", ERROR_ACCESS_DENIED, std::string(kReadOnlyReason)}
                                   : WindowsFailure("open", ERROR_INVALID_FUNCTION);
    file.Close();
    return NoteFailure(std::move(failure));
  }
  return std::make_unique<WinFile>(std::move(file), EventPath(wide),
                                   (flagsAndAttributes & win32::kWriteThroughFlag) != 0);
}

std::unique_ptr<HostFile> WinHost::OpenHostFile(const std::string& hostPath, std::uint32_t mode,
                                                std::uint32_t flagsAndAttributes) {
  return OpenFile(hostPath, mode, flagsAndAttributes);
}

std::unique_ptr<HostFile> WinHost::CreateNewFile(const std::string& hostPath) {
  // Every opener that would write, or that would not let this handle write, is refused, as
  // every opener of the layer is on Linux; a reader that lets others write may look, as any
  // reader may on Linux. Removal is shared: a journal is removed, or set aside, while it is held.
  const std::wstring wide = WideText(hostPath);
  UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_NEW, win32::kNormalAttributes, nullptr));
  if (!file.Valid()) return NoteFailure(WindowsFailure("create", ::GetLastError()));
  return std::make_unique<WinFile>(std::move(file), EventPath(wide), false);
}

bool WinHost::RenameFile(const std::string& from, const std::string& to) {
  return ::MoveFileExW(WideText(from).c_str(), WideText(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0 ||
         NoteFailed("rename");
}

bool WinHost::RemoveFile(const std::string& hostPath) {
  return ::DeleteFileW(WideText(hostPath).c_str()) != 0 || NoteFailed("remove");
}

bool WinHost::SyncFolderOf(const std::string& hostPath) {
  const std::string folder = ExtractFilePath(hostPath);
  const std::wstring wide = WideText(folder.empty() ? "." : folder);
  // A folder opens only with backup semantics, and flushes only with write access.
  const UniqueHandle handle(::CreateFileW(wide.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.Valid()) return false;
  // A file system that cannot flush a folder at all (FAT, some network shares) makes a file's
  // entry durable when the file itself is flushed; what it leaves open is only whether a
  // removal survives a power cut, and a journal that comes back only rolls its archive back
  // to the whole state it guarded.
  if (!::FlushFileBuffers(handle.Get())) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED) return false;
  }
  return true;
}

}  // namespace pellorin
