#pragma once
// File copy in the manner of the Windows call, over host files.
#include <memory>
#include <span>
#include <string>

namespace pellorin {

// Copies the file source to destination (both Windows-style or host paths, platform/WinPath)
// and reports whether it did. It fails, leaving everything as it was, when:
//  - the source is missing or is not a regular file (a folder, say);
//  - the destination's folder is missing, or the destination is there but is no regular
//    file (a folder, a fifo, a dangling link);
//  - the destination exists and failIfExists is true, or the existing destination is
//    read-only or hidden in the sense of platform/FindFile (as the Windows call refuses
//    them, and also when running as root);
//  - source and destination are the same file;
//  - the destination's name is a device name that Windows reserves (platform/WindowsName.h);
//  - reading, writing or renaming fails.
// The bytes go to a temporary hidden file in the destination's folder, which is flushed to
// the disk and then renamed over the destination: the destination is at every moment either
// the old file whole or the new one whole, also across a crash or a power loss. A destination
// that is a symbolic link is followed: the file it leads to is replaced so, in its own folder,
// and the link stays (a link that leads nowhere refuses the copy). As with the Windows call,
// the copy has the source's last write time. A new file gets the source's permission bits
// (less the umask) and its stored Windows attributes (on Windows its read-only, hidden and
// system attributes); a replaced one keeps its own, and its name's letter case, and on Linux
// also its owner and group (where this process may give them: as root, say) and its stored
// attributes (user.DOSATTRIB). On Windows the rename also fails while another program holds
// the destination open. The temporary file is named as platform/CopyTempName.h says and is
// held (no sharing) until it is renamed, so that it can be told from one left behind by a
// power cut.
bool CopyFileA(const std::string& source, const std::string& destination, bool failIfExists);

// A copy made but for its last two steps: its bytes are in the temporary file, neither surely
// on the disk nor in place. Destroying one that was not placed removes the temporary file, so
// that the destination stays as it was; one placed may be destroyed on any thread (on Linux
// it holds the file it replaced until then).
class StagedCopy {
public:
  virtual ~StagedCopy() = default;
  // Renames the temporary file over the destination (once SyncStaged has taken it to the disk)
  // and reports whether it did.
  virtual bool Place() = 0;
  // Whether a file was at the destination when the copy was staged: the one it replaces.
  virtual bool Replacing() const = 0;
  // The host path that Place renames over: the destination's, or the file a destination that
  // is a symbolic link leads to, whose folder then takes the rename.
  virtual const std::string& PlacedPath() const = 0;
};

// The first steps of CopyFileA(source, destination, failIfExists), with its refusals; null
// when it failed.
std::unique_ptr<StagedCopy> StageCopy(const std::string& source, const std::string& destination, bool failIfExists);

// Takes the bytes of staged copies whose destinations share one folder to the disk, in fewer
// round trips than one each where the host can (on Linux, one sync of the file system for
// several). False when that failed: then none of them may be placed.
bool SyncStaged(std::span<StagedCopy* const> copies);

// Removes the temporary files of copies and new archives that were cut short (a power cut, a
// killed run) from the folder: files named as platform/CopyTempName.h says that no run under
// way holds. One whose temporary file is made but not yet locked (a moment, on Linux) is not
// told from a dead one; it then fails as a copy whose rename fails.
void RemoveStaleCopyTemps(const std::string& folder);

}  // namespace pellorin
