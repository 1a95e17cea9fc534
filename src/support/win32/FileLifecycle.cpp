// Making, shortening, syncing and removing files on Windows: CREATE_NEW, SetEndOfFile,
// FlushFileBuffers and DeleteFileW.
#include "support/FileLifecycle.h"

#include "platform/win32/WideText.h"
#include "platform/win32/Windows.h"
#include "support/win32/HostHandle.h"

namespace pellorin {

FileHandle FileCreateNew(const std::string& hostPath) {
  // Every opener that would write, or that would not let this handle write, is refused, as
  // every opener of the layer is on Linux; a reader that lets others write may look, as any
  // reader may on Linux. Removal is shared: a journal is removed while it is held.
  return Adopt(::CreateFileW(WideText(hostPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool FileTruncate(FileHandle handle, std::uint32_t length) {
  if (!ValidHandle(handle) || length > kMaxFilePosition) return false;
  // SetEndOfFile cuts at the position, which is put back afterwards.
  const std::optional<std::int64_t> position = CurrentPosition(Host(handle));
  if (!position) return false;
  const bool cut = MovePosition(Host(handle), length) && ::SetEndOfFile(Host(handle));
  return MovePosition(Host(handle), *position) && cut;
}

bool FileSync(FileHandle handle) { return ValidHandle(handle) && ::FlushFileBuffers(Host(handle)); }

bool FileRemove(const std::string& hostPath) { return ::DeleteFileW(WideText(hostPath).c_str()) != 0; }

}  // namespace pellorin
