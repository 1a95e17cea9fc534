#include "ApplyPatch.h"

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EntryCheck.h"
#include "Messages.h"
#include "PatchCheck.h"
#include "PatchPackage.h"
#include "PatchSteps.h"
#include "archive/BelievedHeader.h"
#include "archive/JournalFormat.h"
#include "archive/RPQ.h"
#include "platform/FileStream.h"
#include "platform/FindFile.h"
#include "platform/FolderWritable.h"
#include "platform/PathAttributes.h"
#include "platform/WinPath.h"

namespace pellorin {

namespace {

// Tried in this order; the first row whose found name is equal wins.
constexpr std::array<PatchTarget, 8> kTargets{{
    {"Items.rpq", "data\\items.rpq", "items.rpq"},
    {"items.rpq", "data\\items.rpq", "items.rpq"},
    {"ui007e_00.rpq", "data\\ui007e_00.rpq", "ui007e_00.rpq"},
    {"ui007f_01.rpq", "data\\ui007f_01.rpq", "ui007f_01.rpq"},
    {"ui025_02.rpq", "data\\ui025_02.rpq", "ui025_02.rpq"},
    {"Model.rpq", "Model.rpq", "Model.rpq"},
    {"Object.rpq", "Object.rpq", "Object.rpq"},
    {"minimap.rpq", "maps\\minimap.rpq", "minimap.rpq"},
}};

// Read-only as the folder search tells it (platform/FindFile.h), which is how the file
// access layer refuses it.
bool IsReadOnly(const std::string& path) {
  const std::optional<std::uint32_t> attr = PathAttributes(path);
  return attr && (*attr & faReadOnly) != 0;
}

// An update begins by making its journal beside the archive: a folder that takes no new files
// refuses every update, whatever the archive is like.
PatchResult UnlessFolderReadOnly(const std::string& archivePath, PatchResult result) {
  return FolderWritable(ExtractFilePath(archivePath)) ? result : PatchResult::FolderReadOnly;
}

// One patch folder taken as far as an application goes before its first write. When result
// is Applied, the archive is open and the index and the plan are loaded: the package is
// ready to be written.
struct PreparedPatch {
  PatchOutcome outcome;
  std::string patchDir;
  std::string indexFile;  // the index's name as it is opened
  std::string indexPath;
  RPQ archive;
  std::optional<PatchIndex> index;
  std::optional<PatchPlan> plan;
};

// Names the file of the package that is missing or damaged; the caller refuses the package.
void Blame(PreparedPatch& p, std::string file, bool missing = false) { p.outcome.fault = {std::move(file), missing}; }

// Finds the package and the archive it names. False when that already settles the outcome.
bool FindPackage(const RunHost& host, PreparedPatch& p) {
  if (std::optional<std::string> found = FindPatchIndex(p.patchDir)) {
    p.outcome.indexName = std::move(*found);
    const PatchTarget* target = FindPatchTarget(p.outcome.indexName);
    if (target == nullptr) {
      p.outcome.result = PatchResult::Skipped;
      return false;
    }
    // As for the kit walk's copies, an installation folder without its final separator
    // still names the folder the archive lies in.
    p.outcome.archivePath = JoinPath(host.InstallDir(), "sollowen\\" + std::string(target->archiveSubpath));
    p.indexFile = target->indexName;
    p.indexPath = p.patchDir + p.indexFile;
  }
  if (!FileExists(p.outcome.archivePath)) {
    p.outcome.result = PatchResult::ArchiveMissing;
    return false;
  }
  return true;
}

// Why an archive that Open refused cannot be patched.
PatchResult OpenRefusal(std::int32_t opened, const std::string& archivePath) {
  return opened == RPQ_IN_USE      ? PatchResult::ArchiveInUse
         : IsReadOnly(archivePath) ? PatchResult::ArchiveReadOnly
                                   : UnlessFolderReadOnly(archivePath, PatchResult::ArchiveUnusable);
}

// Opens the archive and compares the version pairs; the progress text shows the archive once
// it is found older. False when that settles the outcome.
bool OpenOlderArchive(RunHost& host, PreparedPatch& p, bool preview) {
  const std::optional<PatchIndexHeader> package = ReadPatchIndexHeader(p.indexPath);
  if (!package) {
    Blame(p, p.indexFile);
    p.outcome.result = PatchResult::PackageDamaged;
    return false;
  }
  const std::string& path = p.outcome.archivePath;
  if (preview && FileExists(JournalPathFor(path))) {
    // A run cannot roll a read-only archive back: it refuses it, as below.
    p.outcome.result = IsReadOnly(path) ? PatchResult::ArchiveReadOnly : PatchResult::RollbackFirst;
    return false;
  }
  // An archive that Open refuses (read-only, or its tables damaged) is left alone all the
  // same when its header can be believed and is not older: the package would not change it.
  // Another update's hold tells nothing of the version.
  const std::int32_t opened = p.archive.Open(path);
  std::optional<RPQHeader> archiveHeader;
  if (opened == RPQ_OK) archiveHeader = *p.archive.Header();
  else if (opened != RPQ_IN_USE) archiveHeader = ReadBelievedHeader(path);
  if (!archiveHeader) {
    p.outcome.result = OpenRefusal(opened, path);
    return false;
  }
  p.outcome.versionsKnown = true;
  p.outcome.archiveMajor = archiveHeader->versionMajor;
  p.outcome.archiveMinor = archiveHeader->versionMinor;
  p.outcome.packageMajor = package->versionMajor;
  p.outcome.packageMinor = package->versionMinor;
  if (!VersionOlder(p.outcome.archiveMajor, p.outcome.archiveMinor, package->versionMajor, package->versionMinor)) {
    p.outcome.result = PatchResult::UpToDate;
    return false;
  }
  if (opened != RPQ_OK) {
    p.outcome.result = OpenRefusal(opened, path);
    return false;
  }
  if (!preview) host.SetProgressText(path);
  return true;
}

// Loads the whole index and checks the package against its data files and the archive.
PatchResult CheckPackage(PreparedPatch& p) {
  p.index = PatchIndex::Load(p.indexPath);
  // An index that changed since its header was read is not the package that was compared.
  if (!p.index || p.index->VersionMajor() != p.outcome.packageMajor || p.index->VersionMinor() != p.outcome.packageMinor) {
    Blame(p, p.indexFile);
    return PatchResult::PackageDamaged;
  }
  p.plan.emplace(p.index->Entries(), p.outcome.archiveMinor, p.index->VersionMinor());
  for (const PatchStep& step : p.plan->Steps()) {
    p.outcome.steps.push_back(step.minor);
    p.outcome.members += step.entries.size();
  }
  switch (CheckPatch(p.archive, *p.index, *p.plan, p.patchDir, p.indexFile, p.outcome.fault)) {
    case PatchCheck::Ready:
      return PatchResult::Applied;
    case PatchCheck::PackageDamaged:
      return PatchResult::PackageDamaged;
    case PatchCheck::NoRoom:
      return PatchResult::ArchiveFull;
    case PatchCheck::ArchiveDamaged:
      return PatchResult::ArchiveUnusable;
  }
  return PatchResult::ArchiveUnusable;
}

// Everything up to the first write; the outcome's result says how far it got.
void Prepare(RunHost& host, const std::string& folderName, bool preview, PreparedPatch& p) {
  p.outcome.folderName = folderName;
  p.patchDir = host.KitDir() + folderName + SeparatorOf(host.KitDir());
  if (FindPackage(host, p) && OpenOlderArchive(host, p, preview)) p.outcome.result = CheckPackage(p);
  if (p.outcome.result == PatchResult::Applied)
    p.outcome.result = UnlessFolderReadOnly(p.outcome.archivePath, PatchResult::Applied);
}

// How writing the visited steps ended.
enum class StepsWritten { All, PackageDamaged, WriteFailed, OutOfMemory };

// Entries written but not yet checked are handed to the check once they hold this many
// stored bytes, and an entry larger than this is read only when nothing else is held: so
// that the apply holds at most the largest entry and a few such batches, whatever a step's
// size.
constexpr std::uint64_t kCheckBatch = std::uint64_t{8} << 20;

// Stored bytes written and held for their check.
struct CheckBatch {
  std::vector<HeldBytes> held;
  std::vector<StepDataCheck::Entry> compressed;
  std::uint64_t bytes = 0;
};

// Writes the entries of the visited steps, each read from its data file as it is written and
// held until its check is done.
class StepWriter {
public:
  StepWriter(RunHost& host, PreparedPatch& p) : host_(host), p_(p) {}

  // Writes every entry of every visited step, each checked as rpq verify checks a member: the
  // bytes checked are the bytes written, even if a data file changed since the checks before
  // the first write. A batch's stored bytes are checked while the next is read and written,
  // and the last before this returns. Stops at the first entry that fails (PackageDamaged),
  // the first read or write that fails, or the first buffer that cannot be had; the caller
  // then leaves the update uncommitted. A damaged entry already written is the cause of
  // anything that went wrong after it.
  StepsWritten WriteAll() {
    StepsWritten result = StepsWritten::All;
    try {
      for (const PatchStep& step : p_.plan->Steps()) {
        result = WriteStep(step);
        if (result != StepsWritten::All) break;
      }
      if (result == StepsWritten::All) result = HandOver();
    } catch (const std::bad_alloc&) {
      result = StepsWritten::OutOfMemory;
    }
    const StepsWritten checked = Judged(dataCheck_.Wait());
    return checked == StepsWritten::PackageDamaged || result == StepsWritten::All ? checked : result;
  }

private:
  // What the entries' check found, as the end of the writing: a damaged entry's data file is
  // the file at fault.
  StepsWritten Judged(StepDataCheck::Verdict verdict) {
    switch (verdict) {
      case StepDataCheck::Verdict::Damaged:
        Blame(p_, PatchDataFileName(dataCheck_.DamagedStep()));
        return StepsWritten::PackageDamaged;
      case StepDataCheck::Verdict::LackedMemory:
        return StepsWritten::OutOfMemory;
      case StepDataCheck::Verdict::Sound:
        break;
    }
    return StepsWritten::All;
  }

  StepsWritten WriteStep(const PatchStep& step) {
    std::optional<PatchData> data;
    try {
      data.emplace(p_.patchDir + PatchDataFileName(step.minor));
    } catch (const EFOpenError&) {  // gone or taken since the checks: the kit's fault
      Blame(p_, PatchDataFileName(step.minor), true);
      return StepsWritten::PackageDamaged;
    }
    for (std::uint32_t i : step.entries) {
      const PatchEntry& entry = p_.index->Entries()[i];
      host_.MemberProgress(++written_, p_.outcome.members, entry.name);
      if (entry.storedSize > kCheckBatch) {
        if (const StepsWritten before = HandOver(); before != StepsWritten::All) return before;
        if (const StepsWritten before = Judged(dataCheck_.Wait()); before != StepsWritten::All) return before;
        checking_ = CheckBatch();
      }
      if (const StepsWritten one = WriteEntry(*data, entry, step.minor); one != StepsWritten::All) return one;
      if (gathering_.bytes >= kCheckBatch) {
        if (const StepsWritten before = HandOver(); before != StepsWritten::All) return before;
      }
    }
    return StepsWritten::All;
  }

  // Reads, offers and writes one entry, and gathers it for its check.
  StepsWritten WriteEntry(PatchData& data, const PatchEntry& entry, std::uint32_t minor) {
    std::optional<HeldBytes> stored;
    try {
      stored = data.Read(entry);
    } catch (const EReadError&) {
      stored.reset();
    }
    if (!stored) {  // the data file no longer holds what the checks found in it
      Blame(p_, PatchDataFileName(minor));
      return StepsWritten::PackageDamaged;
    }
    if (!EntryFlagsAccepted(entry, p_.archive.Replaces(entry.name, entry.versionMajor, entry.versionMinor))) {
      Blame(p_, p_.indexFile);
      return StepsWritten::PackageDamaged;
    }
    const std::int32_t updated =
        p_.archive.UpdateFile(entry.name, stored->Bytes().data(), entry.storedSize, entry.fileSize, entry.flags,
                              entry.versionMajor, entry.versionMinor);
    if (updated != RPQ_OK) return StepsWritten::WriteFailed;
    if (entry.IsCompressed()) gathering_.compressed.push_back({entry.fileSize, stored->Bytes(), minor});
    gathering_.bytes += entry.storedSize;
    gathering_.held.push_back(std::move(*stored));
    return StepsWritten::All;
  }

  // Hands the gathered entries to the check once those handed over before are found sound.
  StepsWritten HandOver() {
    if (const StepsWritten before = Judged(dataCheck_.Wait()); before != StepsWritten::All) return before;
    checking_ = std::move(gathering_);
    gathering_ = CheckBatch();
    dataCheck_.Start(std::move(checking_.compressed));
    return StepsWritten::All;
  }

  RunHost& host_;
  PreparedPatch& p_;
  std::size_t written_ = 0;
  // The bytes being checked and those gathered, declared before the check so that they
  // outlive its workers on every path.
  CheckBatch checking_;
  CheckBatch gathering_;
  StepDataCheck dataCheck_;
};

// The package's replacements in place are saved in one sync of the journal, not one each;
// then every entry is written (StepWriter).
StepsWritten WriteSteps(RunHost& host, PreparedPatch& p) {
  const std::vector<RPQ::Offer> offers = OffersOf(*p.index, *p.plan);
  if (const std::int32_t protectedOffers = p.archive.ProtectOffers(offers); protectedOffers != RPQ_OK)
    return protectedOffers == RPQ_NO_MEMORY ? StepsWritten::OutOfMemory : StepsWritten::WriteFailed;
  // The list text's compression, the commit's largest cost, goes on beside the writes.
  p.archive.ForeseeList(offers);
  return StepWriter(host, p).WriteAll();
}

// Writes a package found ready: Applied, or the refusal that stopped it.
PatchResult Write(RunHost& host, PreparedPatch& p) {
  if (!host.KeepsJournals()) p.archive.SetJournal(RPQ::Journal::Skipped);
  if (const std::int32_t begun = p.archive.BeginUpdate(); begun < 0) {
    // A journal that cannot be made is a write that failed; another run's hold or update is
    // no fault of the archive; anything else is the archive's.
    return begun == RPQ_WRITE_FAILED ? PatchResult::WriteFailed
           : begun == RPQ_IN_USE     ? PatchResult::ArchiveInUse
           : begun == RPQ_BEING_READ ? PatchResult::ArchiveBeingRead
           : begun == RPQ_NO_MEMORY  ? PatchResult::OutOfMemory
                                     : PatchResult::ArchiveUnusable;
  }
  // Only a whole package is committed and stamped. On any failure the update is left
  // uncommitted, and the archive object rolls it back when it goes: the archive is then
  // byte for byte what it was before the package.
  switch (WriteSteps(host, p)) {
    case StepsWritten::PackageDamaged:
      return PatchResult::PackageDamaged;
    case StepsWritten::WriteFailed:
      return PatchResult::WriteFailed;
    case StepsWritten::OutOfMemory:
      return PatchResult::OutOfMemory;
    case StepsWritten::All:
      break;
  }
  if (p.archive.Commit() != RPQ_OK || p.archive.SetVersion(p.index->VersionMajor(), p.index->VersionMinor()) != RPQ_OK)
    return PatchResult::WriteFailed;
  return PatchResult::Applied;
}

std::string RefusalText(const RunHost& host, const PatchOutcome& outcome) {
  switch (outcome.result) {
    case PatchResult::ArchiveMissing:
      return std::string(messages::kArchiveMissing);
    case PatchResult::PackageDamaged:
      return messages::PackageDamaged(host.KitDir() + outcome.folderName, outcome.fault.file);
    case PatchResult::ArchiveFull:
      return std::string(messages::kArchiveFull);
    case PatchResult::WriteFailed:
      return std::string(messages::kArchiveWriteFailed);
    case PatchResult::ArchiveInUse:
      return std::string(messages::kArchiveInUse);
    case PatchResult::ArchiveBeingRead:
      return std::string(messages::kArchiveBeingRead);
    case PatchResult::ArchiveReadOnly:
      return messages::ArchiveReadOnly(outcome.archivePath);
    case PatchResult::FolderReadOnly:
      return messages::ArchiveFolderReadOnly(ExtractFilePath(outcome.archivePath), HostFolderRightsRemedy());
    case PatchResult::OutOfMemory:
      return std::string(messages::kOutOfMemory);
    default:
      return std::string(messages::kArchiveUnusable);
  }
}

}  // namespace

bool PatchOutcome::Refused() const {
  return result != PatchResult::Applied && result != PatchResult::UpToDate && result != PatchResult::Skipped &&
         result != PatchResult::RollbackFirst;
}

std::span<const PatchTarget> PatchTargets() { return kTargets; }

const PatchTarget* FindPatchTarget(std::string_view name) {
  for (const PatchTarget& row : kTargets) {
    if (row.foundName == name) return &row;
  }
  return nullptr;
}

std::optional<std::string> FindPatchIndex(const std::string& patchDir) {
  // Only the first ".rpq" file the search returns names the package; folders and volume
  // labels do not count.
  TSearchRec found;
  const bool foundIndex = FindFirst(patchDir + "*.rpq", faReadOnly | faHidden | faSysFile | faArchive, found) == 0;
  FindClose(found);
  if (!foundIndex) return std::nullopt;
  return found.Name;
}

PatchOutcome ApplyArchivePatch(RunHost& host, const std::string& folderName) {
  PreparedPatch p;
  try {
    Prepare(host, folderName, false, p);
    if (p.outcome.result == PatchResult::Applied) p.outcome.result = Write(host, p);
  } catch (const std::bad_alloc&) {  // an update begun is rolled back when the archive is closed
    p.outcome.result = PatchResult::OutOfMemory;
  }
  // The archive and the index are released before the message, on every path.
  PatchOutcome outcome = std::move(p.outcome);
  p.archive.Close();
  if (outcome.Refused()) {
    host.MessageBox(RefusalText(host, outcome), std::string(messages::kNoticeCaption), MB_OK);
    host.SetAbortRequested(true);
  } else if (outcome.result == PatchResult::Applied) {
    host.ProcessMessages();
  }
  return outcome;
}

PatchOutcome PreviewArchivePatch(RunHost& host, const std::string& folderName) {
  PreparedPatch p;
  try {
    Prepare(host, folderName, true, p);
  } catch (const std::bad_alloc&) {  // an index too large to hold
    p.outcome.result = PatchResult::OutOfMemory;
  }
  if (p.outcome.Refused()) host.SetAbortRequested(true);
  return std::move(p.outcome);
}

}  // namespace pellorin
