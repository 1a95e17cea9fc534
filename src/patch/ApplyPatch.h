#pragma once
// Applying one patch folder of the kit to the installed archive that its patch index names,
// and foreseeing what an application would do without writing anything.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PatchPackage.h"
#include "RunHost.h"

namespace pellorin {

// One row of the fixed table from the name of a patch index file to its archive.
struct PatchTarget {
  std::string_view foundName;       // the ".rpq" name as the folder search returns it
  std::string_view archiveSubpath;  // below the installation folder and "sollowen\"
  std::string_view indexName;       // the name under which the patch index is opened
};

// The whole table, in the order it is tried.
std::span<const PatchTarget> PatchTargets();

// The row whose found name equals name exactly (letter case included), or nullptr.
const PatchTarget* FindPatchTarget(std::string_view name);
// The whole table, in the order its rows are tried.
std::span<const PatchTarget> PatchTargets();

// The name of the patch index in the patch folder patchDir (ending in a separator): the first
// ".rpq" file the folder search returns, hidden, system and read-only ones too, never a
// folder. Nothing when there is none.
std::optional<std::string> FindPatchIndex(const std::string& patchDir);

// What one patch folder came to, or in a preview would come to.
enum class PatchResult {
  Applied,           // every visited step written, the tables committed, the version stamped
  UpToDate,          // the archive is not older than the package: left alone, also when it is
                     // read-only or its tables are damaged, if its header can be believed
                     // (archive/BelievedHeader.h)
  Skipped,           // the index names no archive the table knows: passed over without a message
  ArchiveMissing,    // no archive to patch, or no patch index in the folder
  PackageDamaged,    // the index or a needed data file breaks its bounds, a data file is missing,
                     // or an entry is not what it says (EntryCheck.h): the kit is to be fetched
                     // again; the archive is as it was
  ArchiveUnusable,   // the archive cannot be opened for writing, is not sound, or has no list file
  ArchiveFull,       // the archive's tables have no room for the members the package adds
  WriteFailed,       // a write failed part way; the archive was rolled back
  ArchiveInUse,      // another run holds the archive for an update, or changed it since it was
                     // opened: nothing was written
  ArchiveBeingRead,  // a program reading the archive (rpq info, list, extract, verify) holds it:
                     // nothing was written
  ArchiveReadOnly,   // the archive is older and marked read-only: refused as Windows refuses
                     // the file (so is a read-only one with an update cut short beside it)
  RollbackFirst,     // preview only: an update cut short lies beside the archive (not read-only),
                     // and a run would roll it back before it compares versions, so nothing
                     // more is foreseen
  FolderReadOnly,    // the archive's folder takes no new files, so no update can begin there
  OutOfMemory,       // a buffer the update needed (a member's bytes, say) could not be had; the
                     // archive was put back as it was
};

struct PatchOutcome {
  PatchResult result = PatchResult::ArchiveMissing;
  std::string folderName;   // as the kit walk found it
  std::string indexName;    // the ".rpq" file found in the folder; "" when none
  std::string archivePath;  // the archive the index names; "" when none is known
  // Known once the archive has been opened (versionsKnown): its pair before the package, and
  // the package's.
  bool versionsKnown = false;
  std::uint32_t archiveMajor = 0, archiveMinor = 0;
  std::uint32_t packageMajor = 0, packageMinor = 0;
  // Once the whole index is loaded: the minors of the steps the package visits, and the
  // number of members they write.
  std::vector<std::uint32_t> steps;
  std::size_t members = 0;
  // PackageDamaged: the file of the patch folder that is missing or damaged.
  PackageFault fault;

  // True for the results that stop the run with a message.
  bool Refused() const;
};

// Applies the patch folder folderName (the bare name the kit walk found) to its archive.
// A folder whose index the table does not know is skipped silently; a missing archive, a
// damaged package or archive, or an archive that cannot be written is reported through the
// host's message box and sets the stop flag. An archive that is not older than the package
// is left alone without a message, even one that cannot be written or whose tables are
// damaged, as long as its header can be believed: only an archive that the package would
// change is refused for what it is. The archive is stamped with the package's
// version pair only when every member has been written and the tables committed. Before the
// first member is written the package is checked as far as that needs no member's bytes
// (index bounds, every data file the steps need, each entry's sizes, room in the archive's
// tables); each entry's flags and stored bytes are checked as its step is written
// (EntryCheck.h), and an entry that fails leaves the update uncommitted, so that the
// journal takes back what was written. Either way a refused package leaves the archive byte
// for byte as it was. So does a buffer that cannot be had (an entry's stored bytes are read and
// held one entry at a time, so a member too large for the free memory): OutOfMemory, never a
// write that failed. A patch index that cannot be opened or read raises the file stream's
// EFOpenError or EReadError, before anything is written; the archive is released on every
// path.
// The host hears of each member before it is written (RunHost::MemberProgress).
PatchOutcome ApplyArchivePatch(RunHost& host, const std::string& folderName);

// The same checks as ApplyArchivePatch, up to the first write (so not the entries' stored
// bytes, which would cost reading and decompressing the whole package), and nothing written: no
// message, no progress text, no event pump, and an archive with an update cut short beside it
// is not even opened (opening would roll it back). A refusal sets the host's stop flag, as the
// run would stop there. Exceptions as for ApplyArchivePatch.
PatchOutcome PreviewArchivePatch(RunHost& host, const std::string& folderName);

}  // namespace pellorin
