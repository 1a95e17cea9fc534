#include "CopyObstacle.h"

#include "platform/DiskSpace.h"
#include "platform/FileInUse.h"
#include "platform/FileStream.h"
#include "platform/FindFile.h"
#include "platform/FolderWritable.h"
#include "platform/OneRun.h"
#include "platform/PathAttributes.h"
#include "platform/WinPath.h"
#include "platform/WindowsName.h"

namespace pellorin {

namespace {

std::optional<std::uint64_t> FileSize(const std::string& path) {
  try {
    return TFileStream(path, fmOpenRead | fmShareDenyNone).Size();
  } catch (const EFOpenError&) {
    return std::nullopt;
  }
}

// A missing folder, or a file in its place: a path with a trailing separator names no file,
// so the folder is looked at again without it.
CopyFailure NoFolder(const std::string& folder) {
  if (!EndsInSeparator(folder) || folder.size() < 2) return CopyFailure::MissingFolder;
  const std::optional<std::uint32_t> inPlace = PathAttributes(folder.substr(0, folder.size() - 1));
  return inPlace && (*inPlace & faDirectory) == 0 ? CopyFailure::FolderIsAFile : CopyFailure::MissingFolder;
}

}  // namespace

std::optional<CopyFailure> CopyObstacle(const std::string& source, const std::string& destination) {
  if (IsReservedDeviceName(ExtractFileName(destination))) return CopyFailure::ReservedName;
  const std::string folder = ExtractFilePath(destination);
  const std::optional<std::uint32_t> folderAttr = PathAttributes(folder);
  if (!folderAttr || (*folderAttr & faDirectory) == 0) return NoFolder(folder);
  if (!FolderWritable(folder)) return CopyFailure::FolderReadOnly;
  const std::optional<std::uint32_t> attr = PathAttributes(destination);
  if (attr && (*attr & faDirectory) != 0) return CopyFailure::IsAFolder;
  if (attr && (*attr & faDevice) != 0) return CopyFailure::NotAFile;
  if (attr && (*attr & (faReadOnly | faHidden)) != 0) return CopyFailure::ReadOnlyOrHidden;
  if (attr && FileInUse(destination))
    return OtherRunHoldsRunLock() ? CopyFailure::InUseByOurRun : CopyFailure::InUse;
  // The new bytes are written whole before they replace the old file, so they need room of
  // their own.
  const std::optional<std::uint64_t> room = FreeDiskSpace(folder);
  const std::optional<std::uint64_t> size = FileSize(source);
  if (room && size && *room < *size) return CopyFailure::DiskFull;
  return std::nullopt;
}

}  // namespace pellorin
