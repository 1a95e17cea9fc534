#pragma once
// Making, shortening, syncing and removing files: what a rollback journal needs besides the
// file access layer, which opens existing files only. Paths are host paths; like the rest of
// the layer, nothing here reports or throws beyond its result.
#include <cstdint>
#include <string>

#include "platform/Host.h"
#include "support/FileAccess.h"

namespace pellorin {

// Host::CreateNewFile (see platform/Host.h).
FileHandle FileCreateNew(const std::string& hostPath);

// HostFile::Truncate, Sync, TakeHold, ReleaseHold, TakeUpdatingHold and Identity of the
// handle's file (see platform/Host.h).
bool FileTruncate(FileHandle handle, std::uint32_t length);
bool FileSync(FileHandle handle);
bool FileTakeHold(FileHandle handle, Hold hold);
bool FileReleaseHold(FileHandle handle);
inline constexpr unsigned kUpdatingHoldPatienceMs = HostFile::kUpdatingHoldPatienceMs;
bool FileTakeUpdatingHold(FileHandle handle);
bool FileIdentity(FileHandle handle, std::uint64_t& identity);

// Host::RenameFile and Host::RemoveFile (see platform/Host.h).
bool FileRename(const std::string& from, const std::string& to);
bool FileRemove(const std::string& hostPath);

}  // namespace pellorin
