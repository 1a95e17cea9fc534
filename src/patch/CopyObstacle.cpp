#include "CopyObstacle.h"

#include "platform/DiskSpace.h"
#include "platform/FileInUse.h"
#include "platform/FileStream.h"
#include "platform/FindFile.h"
#include "platform/OneRun.h"
#include "platform/PathAttributes.h"
#include "platform/WinPath.h"

namespace pellorin {

namespace {

std::optional<std::uint64_t> FileSize(const std::string& path) {
  try {
    return TFileStream(path, fmOpenRead | fmShareDenyNone).Size();
  } catch (const EFOpenError&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<CopyFailure> CopyObstacle(const std::string& source, const std::string& destination) {
  const std::string folder = ExtractFilePath(destination);
  const std::optional<std::uint32_t> folderAttr = PathAttributes(folder);
  if (!folderAttr || (*folderAttr & faDirectory) == 0) return CopyFailure::MissingFolder;
  const std::optional<std::uint32_t> attr = PathAttributes(destination);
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
