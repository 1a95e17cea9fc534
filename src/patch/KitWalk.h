#pragma once
// The kit walk: installs the entries of the patch kit into the installation folder, one
// after the other in the order of the directory search:
//  - a loose file (anything but a folder) is copied into the installation folder, except
//    the program's own file (platform/OwnProgramFile.h);
//  - a folder whose name is longer than five bytes and ends in "patch" (exact letters) is a
//    patch folder, handed to ApplyArchivePatch;
//  - any other folder but "." and ".." is a plain folder, whose files (one level, hidden and
//    system ones too) are copied into the folder of the same name in the installation
//    folder; no folder is created.
// Hidden, system and volume-label entries of the kit itself are passed over. Folders are
// told by their directory bit, whatever other attribute bits they carry.
//
// Before each copy the progress text shows the destination; after each copy, whether it
// worked or not, the host's event pump runs once, and nowhere else. The stop flag is tested
// before each kit entry and each file of a plain folder. Before it copies into the
// installation folder or a plain folder's destination, a run removes the temporary files
// that copies cut short by a power cut left there (platform/CopyFile.h). A failed copy is
// skipped and remembered with its cause. The copies' syncs are taken together in batches
// (platform/CopyBatch.h), and each folder copied into is synced once after its last rename.
// The copies are made, their folders synced and the copies reported before the next patch
// folder is applied, so that no archive stamped with a newer version is on the disk ahead
// of the copies before it in the kit; and at the end of the walk (which a stop flag ends
// after the file being copied), before the run reports anything. An entry whose name holds
// a backslash (a plain character of a Linux name, but a separator in the paths built here)
// is neither copied nor applied: it counts as a failed copy. Exceptions of
// ApplyArchivePatch pass through.
//
// A preview walks the same way and writes nothing: each copy is foreseen (new, replacing, or
// failing for a cause that can be seen beforehand) and each patch folder previewed
// (PreviewArchivePatch); no progress text, no event pump, no message, no stale temporary
// file removed.
//
// Paths are the host's texts joined as they are; the installation folder text gets a
// separator when it lacks one (an empty text stays empty).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ApplyPatch.h"
#include "CopyObstacle.h"
#include "RunHost.h"

namespace pellorin {

enum class KitWalkMode { Run, Preview };

struct FailedCopy {
  std::string destination;
  CopyFailure cause = CopyFailure::Other;
  bool operator==(const FailedCopy&) const = default;
};

struct CopiedFile {
  std::string destination;
  bool replacing = false;  // a file of that name was there before
  bool operator==(const CopiedFile&) const = default;
};

struct KitWalkReport {
  // The copies that failed or were refused (in a preview: that are foreseen to fail), in
  // walk order.
  std::vector<FailedCopy> failedCopies;
  // The copies made (in a preview: to be made), in walk order.
  std::vector<CopiedFile> copied;
  // What each patch folder came to, in walk order.
  std::vector<PatchOutcome> patches;
};

KitWalkReport RunPatchKit(RunHost& host, KitWalkMode mode = KitWalkMode::Run);

// Whether the walk takes a folder of this name for a patch folder.
bool IsPatchFolderName(std::string_view name);

// How the walk takes an entry of the kit's own folder, by its name and its attribute word as
// the folder search gives them; a tool that looks at a kit without running it tells the same.
enum class KitEntryKind {
  Hidden,       // hidden, system or a volume label: the search passes it over
  Dots,         // "." or ".."
  OwnProgram,   // the program's own file, never copied
  UnsafeName,   // a backslash in its name: a failed copy
  LooseFile,    // copied into the installation folder
  PatchFolder,  // applied to its archive
  PlainFolder,  // its files copied into the folder of that name
};
KitEntryKind ClassifyKitEntry(std::string_view name, std::uint32_t attr);

// How the walk takes an entry of a plain folder of the kit.
enum class PlainFolderEntryKind {
  Passed,      // a folder (subfolders are never walked) or a volume label
  UnsafeName,  // a failed copy
  File,        // copied, hidden and system files too
};
PlainFolderEntryKind ClassifyPlainFolderEntry(std::string_view name, std::uint32_t attr);

// Copies the files of the kit's plain folder folderName (the bare name) into the folder of
// the same name in the installation folder; what happened is added to report.
void CopyFolderFiles(RunHost& host, const std::string& folderName, KitWalkReport& report,
                     KitWalkMode mode = KitWalkMode::Run);

// The Traditional Chinese text that tells how many files could not be updated and, per
// cause, names the first few (a missing folder once, with its number of files:
// FailedCopyGroups.h) and what to do; "" when none failed. The caller shows it under the
// caption "Quiveran更新".
std::string FailedCopiesMessage(const KitWalkReport& report);

}  // namespace pellorin
