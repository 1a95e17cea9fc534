#pragma once
// Why a copy into the installation fails, as far as the installation shows it: for the
// failed-copies box, which gives advice per cause, and for a dry run, which foresees the
// failures that can be seen before copying.
#include <optional>
#include <string>

namespace pellorin {

enum class CopyFailure {
  MissingFolder,     // the destination's folder does not exist (a plain folder without counterpart)
  ReadOnlyOrHidden,  // the destination is there, read-only or hidden
  InUse,             // the destination is held open by another program
  InUseByOurRun,     // held open while another run of this program goes on: most likely by that run
  DiskFull,          // the disk has less room than the file needs
  Other,             // none of these: the folder not writable, the source unreadable, a refused name
};

// What stands in the way of copying source to destination (Windows-style or host paths), in
// the order above; nothing when none of the first four causes is seen.
std::optional<CopyFailure> CopyObstacle(const std::string& source, const std::string& destination);

}  // namespace pellorin
