#pragma once
// Why a copy into the installation fails: for the failed-copies box, which gives advice per
// cause and takes it from the copy's own refusal, and for a dry run, which foresees the
// failures that the installation shows before copying.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Host.h"

namespace pellorin {

enum class CopyFailure {
  MissingFolder,     // the destination's folder does not exist (a plain folder without counterpart)
  ReadOnlyOrHidden,  // the destination is there, read-only or hidden
  InUse,             // the destination is held open by another program
  InUseByOurRun,     // held open while another run of this program goes on: most likely by that run
  DiskFull,          // the disk has less room than the file needs
  Other,             // none of the others: the source unreadable, a name with a backslash ...
  FolderIsAFile,     // a file stands where the destination's folder should be
  FolderReadOnly,    // the destination's folder takes no new files (its permissions, a read-only disk)
  ReservedName,      // the destination's name is a device name Windows reserves (CON, NUL, COM1.txt ...)
  IsAFolder,         // a folder stands where the file should go
  NotAFile,          // a fifo, a socket or a device stands where the file should go
};

// The cause of a copy that its staging refused (platform/Host.h), as the box tells it: a file
// held open is told as held by another run of this program while one goes on.
CopyFailure CopyFailureOf(CopyRefusal refusal);

// What stands in the way of the copies of a walk that writes nothing (a preview), before any
// copy: the first that is seen of, in this order, a reserved name, a missing folder or a file
// in its place, a folder that takes no new files, a folder or a special file where the file
// goes, a read-only or hidden file there, one held open, too little room; nothing when none
// is. Told what the walk knows already: each destination's attributes (PathAttributes) and its
// source's size. What a folder shows (whether it is there and takes new files, its room) is
// looked at once for the copies into it that come one after the other, since nothing of this
// program changes it meanwhile. The paths are looked up through names, the walk's cache of
// folder names (platform/Host.h), when given.
class CopyObstacles {
public:
  explicit CopyObstacles(FolderNameCache* names = nullptr) : names_(names) {}

  std::optional<CopyFailure> Of(const std::string& destination, std::optional<std::uint32_t> attr,
                                std::uint64_t sourceSize);

private:
  FolderNameCache* names_;
  bool looked_ = false;
  std::string folder_;
  std::optional<CopyFailure> folderObstacle_;
  std::optional<std::uint64_t> room_;
};

}  // namespace pellorin
