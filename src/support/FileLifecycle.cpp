#include "support/FileLifecycle.h"

#include "platform/Host.h"
#include "support/FileHandles.h"

namespace pellorin {

FileHandle FileCreateNew(const std::string& hostPath) { return AdoptHostFile(UsedHost().CreateNewFile(hostPath)); }

bool FileTruncate(FileHandle handle, std::uint32_t length) {
  HostFile* file = HostFileOf(handle);
  return file != nullptr && length <= kMaxFilePosition && file->Truncate(length);
}

bool FileSync(FileHandle handle) {
  HostFile* file = HostFileOf(handle);
  return file != nullptr && file->Sync();
}

bool FileTakeHold(FileHandle handle, Hold hold) {
  HostFile* file = HostFileOf(handle);
  return file != nullptr && file->TakeHold(hold);
}

bool FileReleaseHold(FileHandle handle) {
  HostFile* file = HostFileOf(handle);
  return file != nullptr && file->ReleaseHold();
}

bool FileTakeUpdatingHold(FileHandle handle) {
  HostFile* file = HostFileOf(handle);
  return file != nullptr && file->TakeUpdatingHold();
}

bool FileIdentity(FileHandle handle, std::uint64_t& identity) {
  HostFile* file = HostFileOf(handle);
  if (file == nullptr) return false;
  const std::optional<std::uint64_t> id = file->Identity();
  if (!id) return false;
  identity = *id;
  return true;
}

bool FileRename(const std::string& from, const std::string& to) { return UsedHost().RenameFile(from, to); }

bool FileRemove(const std::string& hostPath) { return UsedHost().RemoveFile(hostPath); }

}  // namespace pellorin
