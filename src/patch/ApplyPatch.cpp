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
    p.outcome.archivePath =
        JoinPath(host.InstallDir(), "sollowen\\" + std::string(target->archiveSubpath));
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
  return opened == RPQ_IN_USE        ? PatchResult::ArchiveInUse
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
  if (!p.index || p.index->VersionMajor() != p.outcome.packageMajor ||
      p.index->VersionMinor() != p.outcome.packageMinor) {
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
enum class StepsWritten { All, PackageDamaged, WriteFailed };

// A step's data file no larger than this is kept while the next one is loaded and written,
// so that its check runs meanwhile; a larger one is checked before the next is loaded.
constexpr std::size_t kCheckedBeside = std::size_t{32} << 20;

// Loads the data file of a step; All, or the refusal when it can no longer be loaded.
StepsWritten LoadStep(PreparedPatch& p, const PatchStep& step, FileContents& data) {
  const std::string name = PatchDataFileName(step.minor);
  try {
    data = LoadPatchData(p.patchDir + name);
  } catch (const EFOpenError&) {  // gone or taken since the checks: the kit's fault
    Blame(p, name, true);
    return StepsWritten::PackageDamaged;
  } catch (const EReadError&) {
    Blame(p, name);
    return StepsWritten::PackageDamaged;
  } catch (const std::bad_alloc&) {  // a data file too large to hold in memory
    return StepsWritten::WriteFailed;
  }
  return StepsWritten::All;
}

// Writes the entries of one step from its loaded data file, checking the flags of each as it
// is offered; compressed gets the entries whose stored bytes are still to be checked.
StepsWritten WriteStep(RunHost& host, PreparedPatch& p, const PatchStep& step, const FileContents& data,
                       std::size_t& written, std::vector<StepDataCheck::Entry>& compressed) {
  for (std::uint32_t i : step.entries) {
    const PatchEntry& entry = p.index->Entries()[i];
    host.MemberProgress(++written, p.outcome.members, entry.name);
    const auto stored = StoredBytes(data, entry);
    if (!stored) {
      Blame(p, PatchDataFileName(step.minor));
      return StepsWritten::PackageDamaged;
    }
    if (!EntryFlagsAccepted(entry, p.archive.Replaces(entry.name, entry.versionMajor, entry.versionMinor))) {
      Blame(p, p.indexFile);
      return StepsWritten::PackageDamaged;
    }
    if (entry.IsCompressed()) compressed.push_back({entry.fileSize, *stored});
    if (p.archive.UpdateFile(entry.name, stored->data(), entry.storedSize, entry.fileSize, entry.flags,
                             entry.versionMajor, entry.versionMinor) != RPQ_OK)
      return StepsWritten::WriteFailed;
  }
  return StepsWritten::All;
}

// Writes every entry of every visited step, each checked as rpq verify checks a member: the
// bytes checked are the bytes written, even if a data file changed since the checks before
// the first write. A step's stored bytes are checked while the next step is loaded and
// written, and the last step's before this returns. Stops at the first entry that fails
// (PackageDamaged) or the first write that fails; the caller then leaves the update
// uncommitted.
StepsWritten WriteSteps(RunHost& host, PreparedPatch& p) {
  // The package's replacements in place are saved in one sync of the journal, not one each.
  std::vector<RPQ::Offer> offers;
  for (const PatchStep& step : p.plan->Steps()) {
    for (std::uint32_t i : step.entries) {
      const PatchEntry& entry = p.index->Entries()[i];
      offers.push_back({entry.name, entry.storedSize, entry.versionMajor, entry.versionMinor});
    }
  }
  if (p.archive.ProtectOffers(offers) != RPQ_OK) return StepsWritten::WriteFailed;
  std::size_t written = 0;
  // The data of the step being checked, declared before the check so that it outlives the
  // check's workers on every path.
  FileContents checking;
  std::uint32_t checkingMinor = 0;
  StepDataCheck dataCheck;
  // The bytes of the step being checked failed: its data file is damaged.
  const auto checkFailed = [&] {
    Blame(p, PatchDataFileName(checkingMinor));
    return StepsWritten::PackageDamaged;
  };
  for (const PatchStep& step : p.plan->Steps()) {
    if (checking.Size() > kCheckedBeside) {
      if (!dataCheck.Wait()) return checkFailed();
      checking = FileContents();
    }
    FileContents data;
    if (const StepsWritten loaded = LoadStep(p, step, data); loaded != StepsWritten::All) return loaded;
    std::vector<StepDataCheck::Entry> compressed;
    const StepsWritten result = WriteStep(host, p, step, data, written, compressed);
    // A damaged entry of the step before is the cause of anything that went wrong after it.
    if (!dataCheck.Wait()) return checkFailed();
    if (result != StepsWritten::All) return result;
    checking = std::move(data);
    checkingMinor = step.minor;
    dataCheck.Start(std::move(compressed));
  }
  return dataCheck.Wait() ? StepsWritten::All : checkFailed();
}

// Writes a package found ready: Applied, or the refusal that stopped it.
PatchResult Write(RunHost& host, PreparedPatch& p) {
  if (const std::int32_t begun = p.archive.BeginUpdate(); begun < 0) {
    // A journal that cannot be made is a write that failed; another run's hold or update is
    // no fault of the archive; anything else is the archive's.
    return begun == RPQ_WRITE_FAILED ? PatchResult::WriteFailed
           : begun == RPQ_IN_USE     ? PatchResult::ArchiveInUse
           : begun == RPQ_BEING_READ ? PatchResult::ArchiveBeingRead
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
    case StepsWritten::All:
      break;
  }
  if (p.archive.Commit() != RPQ_OK ||
      p.archive.SetVersion(p.index->VersionMajor(), p.index->VersionMinor()) != RPQ_OK)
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
      return messages::ArchiveFolderReadOnly(ExtractFilePath(outcome.archivePath));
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
  Prepare(host, folderName, false, p);
  if (p.outcome.result == PatchResult::Applied) p.outcome.result = Write(host, p);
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
  Prepare(host, folderName, true, p);
  if (p.outcome.Refused()) host.SetAbortRequested(true);
  return std::move(p.outcome);
}

}  // namespace pellorin
