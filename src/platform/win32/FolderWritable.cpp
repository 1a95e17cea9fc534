// Whether a folder takes new files on Windows: an open of the folder that asks for the right
// to add a file to it, which the folder's security and a write-protected volume refuse.
#include "platform/FolderWritable.h"

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {

bool WinHost::FolderWritable(const std::string& folder) {
  const UniqueHandle handle(::CreateFileW(WideText(folder).c_str(), FILE_ADD_FILE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.Valid()) return true;
  const DWORD error = ::GetLastError();
  return error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT;
}

FolderRightsRemedy HostFolderRightsRemedy() { return FolderRightsRemedy::RunAsAdministrator; }

}  // namespace pellorin
