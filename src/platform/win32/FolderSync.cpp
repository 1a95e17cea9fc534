// Making a folder's entries durable on Windows: FlushFileBuffers on the folder itself.
#include "platform/FolderSync.h"

#include "platform/FileEvents.h"
#include "platform/WinPath.h"
#include "platform/win32/FullPath.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Windows.h"

namespace pellorin {

bool SyncFolderOf(const std::string& hostPath) {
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
  if (FileEvents* events = ArmedFileEvents()) events->FolderSynced(EventPath(wide));
  return true;
}

}  // namespace pellorin
