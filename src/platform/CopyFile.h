#pragma once
// Copying one file over another so that the destination is never half written, with the
// refusals of the Windows call the program was written against: adapters over the host in use
// (platform/Host.h).
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Host.h"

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
// power cut. On Linux a new file's temporary file has no name at all where the file system
// allows it (O_TMPFILE): flushed, it is linked under the destination's name, which then must
// still be missing, and a power cut before leaves nothing behind.
bool CopyFileA(const std::string& source, const std::string& destination, bool failIfExists);

// The steps of CopyFileA, for copies made in batches (StagedCopy and the contracts: see
// platform/Host.h, whose StageCopy, SyncStaged, PlaceStaged and RemoveStaleCopyTemps these
// call on the host in use). StageCopy goes through a run's folder names when given; CopyFileA
// through none.
CopyStaging StageCopy(const std::string& source, const std::string& destination, bool failIfExists,
                      FolderNameCache* names = nullptr);
bool SyncStaged(std::span<StagedCopy* const> copies);
std::vector<bool> PlaceStaged(std::span<StagedCopy* const> copies);
void RemoveStaleCopyTemps(const std::string& folder);

}  // namespace pellorin
