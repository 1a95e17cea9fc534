/*
 * Examines a kit without changing it and gathers the findings as data, going on after a problem
 * where it can so that one review shows as many as possible. The kit's entries are sorted by kind:
 * patch folders are checked from the index down to each step's stored bytes, plain folders for
 * entries that would not be copied. With an installation, a preview of the run follows, and each
 * package that it found to apply is compared with its archive member by member. The verdict is not
 * stored but worked out from the findings each time it is asked for.
 */
#include "KitReview.h"

#include <algorithm>
#include <iostream>

#include "ConsoleHost.h"
#include "Errors.h"
#include "InstallCheck.h"
#include "PackageSteps.h"
#include "archive/MemberDataCheck.h"
#include "archive/RPQ.h"
#include "patch/ApplyPatch.h"
#include "patch/EntryCheck.h"
#include "patch/KitWalk.h"
#include "patch/PatchCheck.h"
#include "patch/PatchSteps.h"
#include "platform/AsciiCase.h"
#include "platform/FileStream.h"
#include "platform/FindFile.h"
#include "platform/WinPath.h"

namespace pellorin::rpq {

namespace {

// Asks for entries of every one of these attributes, so that hidden, system and folder entries are
// found too and can be reported as passed over.
constexpr std::uint32_t kEverything = faReadOnly | faHidden | faSysFile | faVolumeID | faDirectory | faArchive;

struct FoundEntry {
  std::string name;
  std::uint32_t attr = 0;
};

// The folder's entries in the order of the walk's search, passed over or not.
std::vector<FoundEntry> EntriesOf(const std::string& folder) {
  // The folder must end in a separator, since the pattern is simply appended. A folder that cannot
  // be searched gives the same empty list as an empty one.
  std::vector<FoundEntry> found;
  TSearchRec entry;
  if (FindFirst(folder + "*.*", kEverything, entry) != 0) return found;
  do {
    if (entry.Name != "." && entry.Name != "..") found.push_back({entry.Name, entry.Attr});
  } while (FindNext(entry) == 0);
  // Needed only after a successful FindFirst, which is why the early return above does without it.
  FindClose(entry);
  return found;
}

std::string EntryText(const PatchEntry& entry) { return "member " + Quoted(entry.name); }

std::string EntryProblemText(const PatchEntry& entry, EntryProblem problem) {
  switch (problem) {
    case EntryProblem::PastDataFile:
      return EntryText(entry) + ": its stored bytes run past the end of the data file";
    case EntryProblem::SizesDisagree:
      return EntryText(entry) + ": its sizes disagree (stored uncompressed, or 2 GiB or more)";
    case EntryProblem::NameRefused:
      return EntryText(entry) + ": the archive takes no member of that name";
    // No problem gives an empty text; the callers ask only after finding one.
    case EntryProblem::None:
      break;
  }
  return {};
}

// One step's data file against its entries, as the application checks it before and while it
// writes: sizes and bounds, then every compressed entry's stored bytes.
StepReview ReviewStep(const std::string& patchDir, const PatchIndex& index, const PackageStep& step,
                      CompressedBytesCheck& check) {
  StepReview s;
  s.minor = step.minor;
  s.dataFile = PatchDataFileName(step.minor);
  s.members = step.entries.size();
  // With a package minor of 5, steps 0 and 6 get this problem. The review still goes on to their
  // data files, so other damage is shown as well.
  if (!step.Written(index.VersionMinor()))
    s.problems.push_back("never written: a run writes only the steps from 1 to the package's minor " +
                         std::to_string(index.VersionMinor()));
  std::optional<PatchData> data;
  try {
    data.emplace(patchDir + s.dataFile);
  } catch (const EFOpenError&) {
    s.problems.push_back("the data file " + Quoted(s.dataFile) + " is missing or cannot be opened");
    // Without the file no entry can be checked; dataSize stays empty, which the reports show as
    // missing.
    return s;
  }
  s.dataSize = data->Size();
  for (const std::uint32_t i : step.entries) {
    const PatchEntry& entry = index.Entries()[i];
    // The bounds are checked before any bytes are read, and a bad entry is skipped rather than
    // ending the step, so the entries after it are still checked.
    if (const EntryProblem problem = CheckEntryInDataFile(entry, data->Size()); problem != EntryProblem::None) {
      s.problems.push_back(EntryProblemText(entry, problem));
      continue;
    }
    // An entry stored uncompressed has had its sizes and bounds checked, and that is all that is
    // checked of it here.
    if (!entry.IsCompressed()) continue;
    // One entry's bytes at a time, as the application reads them.
    std::optional<HeldBytes> stored;
    try {
      stored = data->Read(entry);
    } catch (const EReadError&) {
      // A read error concerns the file rather than the entry, so the step ends here instead of
      // repeating the same problem for each entry left.
      s.problems.push_back("the data file " + Quoted(s.dataFile) + " cannot be read");
      return s;
    }
    // An empty result is reported like an entry that fails the bounds check, as bytes past the end
    // of the file.
    if (!stored) {
      s.problems.push_back(EntryProblemText(entry, EntryProblem::PastDataFile));
      continue;
    }
    if (const std::string problem = check.Problem(stored->Bytes(), entry.fileSize); !problem.empty())
      s.problems.push_back(EntryText(entry) + ": its data " + problem);
  }
  return s;
}

PatchFolderReview ReviewPatchFolder(const std::string& kitDir, const std::string& folder,
                                    std::vector<PassedOverEntry>& passedOver) {
  // The review ends early when there is no index or it does not load, because the steps and the
  // list of files in use both come from it. The folder's other entries are then not listed either.
  PatchFolderReview f;
  f.folder = folder;
  const std::string patchDir = kitDir + folder + SeparatorOf(kitDir);
  const std::optional<std::string> index = FindPatchIndex(patchDir);
  if (!index) {
    f.problems.push_back("holds no patch index (a .rpq file): a run stops here");
    return f;
  }
  f.index = *index;
  const PatchTarget* target = FindPatchTarget(*index);
  // An unknown target does not end the review: the package can still be checked under the index
  // name that was found.
  if (target == nullptr) {
    f.problems.push_back("its patch index " + Quoted(*index) +
                         " names no archive the program knows: a run passes the folder over");
  } else {
    f.target = "sollowen\\" + std::string(target->archiveSubpath);
  }
  // A known target's index is opened under the target's own spelling of the name, as ChangesOf
  // does too, and not under the spelling found in the folder.
  const std::string indexPath = patchDir + std::string(target != nullptr ? target->indexName : *index);
  std::optional<PatchIndex> loaded;
  // Loading fails in two ways: an exception when the file cannot be opened, and an empty result
  // when its contents break their bounds.
  try {
    loaded = PatchIndex::Load(indexPath);
  } catch (const EFOpenError&) {
    f.problems.push_back("its patch index " + Quoted(indexPath) + " cannot be opened");
    return f;
  }
  if (!loaded) {
    f.problems.push_back("its patch index " + Quoted(*index) + " breaks its bounds: it is damaged");
    return f;
  }
  f.major = loaded->VersionMajor();
  f.minor = loaded->VersionMinor();
  // Both spellings of the index name are kept, the one found and the one opened, so that the index
  // is not itself listed as a file outside the package.
  std::vector<std::string> used{*index, ExtractFileName(indexPath)};
  CompressedBytesCheck check;
  for (const PackageStep& step : StepsOfPackage(*loaded)) {
    f.steps.push_back(ReviewStep(patchDir, *loaded, step, check));
    // The name counts as used even when the step is never written or its file failed; the step's
    // own problems tell of that, and the file is not listed a second time.
    used.push_back(f.steps.back().dataFile);
  }
  for (const FoundEntry& entry : EntriesOf(patchDir)) {
    // The run opens its files by names that the volume matches in any letter case.
    if (std::any_of(used.begin(), used.end(), [&](const std::string& name) { return EqualNoCase(name, entry.name); }))
      continue;
    // The last value is false, so a stray file here is mentioned but does not make the kit
    // unsound.
    passedOver.push_back({kitDir + folder + SeparatorOf(kitDir) + entry.name,
                          (entry.attr & faDirectory) != 0 ? "a folder in a patch folder: never read"
                                                          : "not part of the package: never read",
                          false});
  }
  return f;
}

// "MapsPATCH" and a bare "patch" both match, "patches" does not.
bool EndsInPatchAnyCase(std::string_view name) {
  constexpr std::string_view kSuffix = "patch";
  return name.size() >= kSuffix.size() && EqualNoCase(name.substr(name.size() - kSuffix.size()), kSuffix);
}

void ReviewPlainFolder(const std::string& kitDir, const std::string& folder, std::vector<PassedOverEntry>& passedOver) {
  const std::string inKit = kitDir + folder + SeparatorOf(kitDir);
  // The walk has already classed this folder as plain, so a name or an index that suggests a patch
  // folder means that its package would be copied as loose files instead of being applied. The
  // entries are still reviewed below, since they would be copied.
  if (EndsInPatchAnyCase(folder) || FindPatchIndex(inKit)) {
    passedOver.push_back({inKit,
                          "not a patch folder, though it looks like one: only a name of more than five letters "
                          "ending in \"patch\" in lower case is one; its files would be copied as a plain folder's",
                          true});
  }
  for (const FoundEntry& entry : EntriesOf(inKit)) {
    switch (ClassifyPlainFolderEntry(entry.name, entry.attr)) {
      case PlainFolderEntryKind::Passed:
        // A subfolder counts as a mistake because its files would silently not reach the
        // installation; a volume label holds nothing to lose and is only mentioned.
        passedOver.push_back({inKit + entry.name,
                              (entry.attr & faDirectory) != 0 ? "a subfolder of a plain folder: never copied"
                                                              : "a volume label: never copied",
                              (entry.attr & faDirectory) != 0});
        break;
      case PlainFolderEntryKind::UnsafeName:
        passedOver.push_back({inKit + entry.name, "a backslash in its name: the copy fails", true});
        break;
      case PlainFolderEntryKind::File:
        break;
    }
  }
}

// What the members of a package that the preview found to apply would do to its archive, which
// (no journal lying beside it, or the preview would not have gone so far) is only read.
ArchiveChanges ChangesOf(const std::string& kitDir, const PatchOutcome& outcome) {
  // Folder and archive are filled in first, so the early returns below still give a named, if
  // empty, list of changes.
  ArchiveChanges c;
  c.folder = outcome.folderName;
  c.archive = outcome.archivePath;
  const PatchTarget* target = FindPatchTarget(outcome.indexName);
  RPQ archive;
  if (target == nullptr || archive.Open(outcome.archivePath) != RPQ_OK) return c;
  const std::string patchDir = kitDir + outcome.folderName + SeparatorOf(kitDir);
  std::optional<PatchIndex> index;
  try {
    index = PatchIndex::Load(patchDir + std::string(target->indexName));
  } catch (const EFOpenError&) {
  }
  if (!index) return c;
  // The plan is made from the archive's present minor and the package's, so the members listed are
  // those of the steps planned for this archive.
  const PatchPlan plan(index->Entries(), outcome.archiveMinor, index->VersionMinor());
  for (const PatchStep& step : plan.Steps()) {
    for (const std::uint32_t i : step.entries) {
      const PatchEntry& entry = index->Entries()[i];
      // Each member starts as added, with an empty from version, and stays so unless the archive
      // turns out to hold a block of that name.
      MemberChange m{std::string(entry.name), MemberChange::Kind::Added, {}, {entry.versionMajor, entry.versionMinor}};
      if (const RPQBlockEntry* block = archive.FindBlock(entry.name)) {
        m.from = {block->versionMajor, block->versionMinor};
        // Against a package's 1.6, a member at 1.4 is replaced; one already at 1.6 is not older
        // and so is kept. The archive is not changed in between, so each entry is compared with
        // what it holds now.
        m.kind = VersionOlder(m.from.major, m.from.minor, m.to.major, m.to.minor) ? MemberChange::Kind::Replaced
                                                                                  : MemberChange::Kind::Kept;
      }
      // Whether an entry's flags are accepted depends on its replacing a member, so this can be
      // judged only after the kind is settled. The member is listed even when it is refused.
      if (!EntryFlagsAccepted(entry, m.kind == MemberChange::Kind::Replaced))
        c.problems.push_back(EntryText(entry) + " replaces a member but is stored uncompressed: the package is refused");
      c.members.push_back(std::move(m));
    }
  }
  return c;
}

}  // namespace

bool PatchFolderReview::Sound() const {
  return problems.empty() &&
         std::all_of(steps.begin(), steps.end(), [](const StepReview& s) { return s.problems.empty(); });
}

// A passed-over entry spoils the verdict only when marked as a mistake: a stray file in a patch
// folder does not, a subfolder in a plain folder does. Without an installation there is no run,
// and the kit alone decides.
bool KitReview::Sound() const {
  const bool foldersSound =
      std::all_of(patchFolders.begin(), patchFolders.end(), [](const PatchFolderReview& f) { return f.Sound(); });
  const bool noMistake =
      std::none_of(passedOver.begin(), passedOver.end(), [](const PassedOverEntry& e) { return e.mistake; });
  bool runSucceeds = true;
  if (run) {
    runSucceeds = !run->stopped && run->report.failedCopies.empty() &&
                  std::none_of(run->report.patches.begin(), run->report.patches.end(), [](const PatchOutcome& o) {
                    // RollbackFirst is tested by name beside the refusals: what a run would do
                    // after the rollback cannot be foreseen, so success cannot be promised.
                    return o.Refused() || o.result == PatchResult::RollbackFirst;
                  });
    // The preview may count a package as applied while ChangesOf finds a member that would be
    // refused, so the changes are consulted as well.
    runSucceeds = runSucceeds && std::all_of(changes.begin(), changes.end(),
                                             [](const ArchiveChanges& c) { return c.problems.empty(); });
  }
  return holdsProgram && foldersSound && noMistake && runSucceeds;
}

KitReview ReviewKit(const std::string& kit, const std::string& install) {
  KitReview k;
  k.kit = kit;
  if (install.empty()) CheckKitFolder(kit);
  else CheckKitAndInstall(kit, install, false);
  // The helpers append entry names directly to this path, so it needs its trailing separator.
  const std::string kitDir = WithTrailingSeparator(kit);
  for (const FoundEntry& entry : EntriesOf(kitDir)) {
    switch (ClassifyKitEntry(entry.name, entry.attr)) {
      case KitEntryKind::Hidden:
        k.passedOver.push_back({kitDir + entry.name, "hidden, system or a volume label: the walk passes it over", false});
        break;
      case KitEntryKind::OwnProgram:
        k.holdsProgram = true;
        break;
      case KitEntryKind::UnsafeName:
        k.passedOver.push_back({kitDir + entry.name, "a backslash in its name: the copy fails", true});
        break;
      case KitEntryKind::PatchFolder:
        k.patchFolders.push_back(ReviewPatchFolder(kitDir, entry.name, k.passedOver));
        break;
      case KitEntryKind::PlainFolder:
        ReviewPlainFolder(kitDir, entry.name, k.passedOver);
        break;
      // EntriesOf has already dropped the dot entries, and a loose file is simply copied, so
      // neither gives anything to report.
      case KitEntryKind::Dots:
      case KitEntryKind::LooseFile:
        break;
    }
  }
  if (install.empty()) return k;
  // Progress is shown on standard error, which keeps standard output for the report.
  ProgressDisplay display(std::cerr, false);
  ConsoleHost host(kitDir, ChosenFolderText(install), display);
  k.run = KitRun{kit, install, true, false, RunPatchKit(host, KitWalkMode::Preview)};
  // Asked only after the preview has finished, since the host learns during the walk whether to
  // stop; until then the record says false.
  k.run->stopped = host.AbortRequested();
  for (const PatchOutcome& outcome : k.run->report.patches) {
    // Only packages that would be applied change members; for the others the outcome in the run's
    // report says all there is.
    if (outcome.result == PatchResult::Applied) k.changes.push_back(ChangesOf(kitDir, outcome));
  }
  return k;
}

}  // namespace pellorin::rpq
