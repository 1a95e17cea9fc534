#include "CopyObstacle.h"

#include <utility>

#include "platform/DiskSpace.h"
#include "platform/FileInUse.h"
#include "platform/FindFile.h"
#include "platform/FolderWritable.h"
#include "platform/OneRun.h"
#include "platform/PathAttributes.h"
#include "platform/WinPath.h"
#include "platform/WindowsName.h"

namespace pellorin {

namespace {

// A missing folder, or a file in its place: a path with a trailing separator names no file,
// so the folder is looked at again without it.
CopyFailure NoFolder(const std::string& folder, FolderNameCache* names) {
  if (!EndsInSeparator(folder) || folder.size() < 2) return CopyFailure::MissingFolder;
  const std::optional<std::uint32_t> inPlace = PathAttributes(folder.substr(0, folder.size() - 1), names);
  return inPlace && (*inPlace & faDirectory) == 0 ? CopyFailure::FolderIsAFile : CopyFailure::MissingFolder;
}

// What stands in the way of every copy into the folder: its absence, a file in its place, or
// that it takes no new files.
std::optional<CopyFailure> FolderObstacle(const std::string& folder, FolderNameCache* names) {
  const std::optional<std::uint32_t> folderAttr = PathAttributes(folder, names);
  if (!folderAttr || (*folderAttr & faDirectory) == 0) return NoFolder(folder, names);
  if (!FolderWritable(folder)) return CopyFailure::FolderReadOnly;
  return std::nullopt;
}

// What stands in the way of one copy into a folder that takes it: what is there already (attr),
// or too little room for the source's size.
std::optional<CopyFailure> FileObstacle(const std::string& destination, std::optional<std::uint32_t> attr,
                                        std::optional<std::uint64_t> room, std::optional<std::uint64_t> size,
                                        FolderNameCache* names) {
  if (attr && (*attr & faDirectory) != 0) return CopyFailure::IsAFolder;
  if (attr && (*attr & faDevice) != 0) return CopyFailure::NotAFile;
  if (attr && (*attr & (faReadOnly | faHidden)) != 0) return CopyFailure::ReadOnlyOrHidden;
  if (attr && FileInUse(destination, names))
    return OtherRunHoldsRunLock() ? CopyFailure::InUseByOurRun : CopyFailure::InUse;
  // The new bytes are written whole before they replace the old file, so they need room of
  // their own.
  if (room && size && *room < *size) return CopyFailure::DiskFull;
  return std::nullopt;
}

}  // namespace

CopyFailure CopyFailureOf(CopyRefusal refusal) {
  switch (refusal) {
    case CopyRefusal::ReservedName:
      return CopyFailure::ReservedName;
    case CopyRefusal::MissingFolder:
      return CopyFailure::MissingFolder;
    case CopyRefusal::FolderIsAFile:
      return CopyFailure::FolderIsAFile;
    case CopyRefusal::FolderReadOnly:
      return CopyFailure::FolderReadOnly;
    case CopyRefusal::IsAFolder:
      return CopyFailure::IsAFolder;
    case CopyRefusal::NotAFile:
      return CopyFailure::NotAFile;
    case CopyRefusal::ReadOnlyOrHidden:
      return CopyFailure::ReadOnlyOrHidden;
    case CopyRefusal::InUse:
      return OtherRunHoldsRunLock() ? CopyFailure::InUseByOurRun : CopyFailure::InUse;
    case CopyRefusal::DiskFull:
      return CopyFailure::DiskFull;
    case CopyRefusal::Other:
      break;
  }
  return CopyFailure::Other;
}

std::optional<CopyFailure> CopyObstacles::Of(const std::string& destination, std::optional<std::uint32_t> attr,
                                             std::uint64_t sourceSize) {
  if (IsReservedDeviceName(ExtractFileName(destination))) return CopyFailure::ReservedName;
  std::string folder = ExtractFilePath(destination);
  if (!looked_ || folder != folder_) {
    looked_ = true;
    folderObstacle_ = FolderObstacle(folder, names_);
    room_ = folderObstacle_ ? std::nullopt : FreeDiskSpace(folder);
    folder_ = std::move(folder);
  }
  if (folderObstacle_) return folderObstacle_;
  return FileObstacle(destination, attr, room_, sourceSize, names_);
}

}  // namespace pellorin
