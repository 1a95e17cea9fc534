#include "KitWalk.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "ApplyPatch.h"
#include "FailedCopyGroups.h"
#include "Messages.h"
#include "platform/CopyBatch.h"
#include "platform/CopyFile.h"
#include "platform/FindFile.h"
#include "platform/FolderNameCache.h"
#include "platform/FolderWritable.h"
#include "platform/OwnProgramFile.h"
#include "platform/PathAttributes.h"
#include "platform/WinPath.h"

namespace pellorin {

bool IsPatchFolderName(std::string_view name) {
  constexpr std::string_view kSuffix = "patch";
  return name.size() > kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix;
}

namespace {

constexpr std::uint32_t kKitMask = faDirectory;
constexpr std::uint32_t kPlainFolderMask = faReadOnly | faHidden | faSysFile;
constexpr std::size_t kNamesShown = 5;

// A backslash inside one name would read as a separator once the name is part of a path.
bool IsSafeName(std::string_view name) { return name.find('\\') == std::string_view::npos; }

// Where a kit entry goes in the installation folder, joined with the folder text's own
// separator so that a Windows-style text stays Windows-style in what the run shows.
std::string Destination(const RunHost& host, const std::string& name) {
  return WithTrailingSeparator(host.InstallDir()) + name;
}

void Refuse(const std::string& destination, KitWalkReport& report) {
  report.failedCopies.push_back({destination, CopyFailure::Other});
}

// One walk (or one plain folder's part of it): its copies go through one batch, which commits
// before a patch folder is applied and when the walk finishes, so that the report stays in
// walk order and a patch never runs ahead of the copies before it, neither on the files nor
// on the disk. Left by an exception, the walk gives up the copies still pending.
class Walk {
public:
  Walk(RunHost& host, KitWalkMode mode, KitWalkReport& report)
      : host_(host), mode_(mode), report_(report), copies_(names_.get()), obstacles_(names_.get()) {}

  // The copies still pending are made and on the disk.
  void Finish() { copies_.Commit(); }

  void Classify(const TSearchRec& entry) {
    const std::string& name = entry.Name;
    switch (ClassifyKitEntry(name, entry.Attr)) {
      case KitEntryKind::Hidden:
      case KitEntryKind::Dots:
      case KitEntryKind::OwnProgram:
        return;
      case KitEntryKind::UnsafeName:
        Refuse(Destination(host_, name), report_);
        return;
      case KitEntryKind::LooseFile:
        Copy(host_.KitDir() + name, Destination(host_, name), entry.Size);
        return;
      case KitEntryKind::PatchFolder:
        PatchFolder(name);
        return;
      case KitEntryKind::PlainFolder:
        CopyFolder(name);
        return;
    }
  }

  void CopyFolder(const std::string& folderName) {
    const std::string destinationFolder = Destination(host_, folderName) + SeparatorOf(host_.InstallDir());
    if (!IsSafeName(folderName)) {
      Refuse(destinationFolder, report_);
      return;
    }
    const std::string kitFolder = host_.KitDir() + folderName + SeparatorOf(host_.KitDir());
    TSearchRec entry;
    if (FindFirst(kitFolder + "*.*", kPlainFolderMask, entry) != 0) return;
    if (mode_ == KitWalkMode::Run) RemoveStaleCopyTemps(destinationFolder);
    do {
      if (host_.AbortRequested()) break;
      std::string destination = destinationFolder + entry.Name;
      const PlainFolderEntryKind kind = ClassifyPlainFolderEntry(entry.Name, entry.Attr);
      if (kind == PlainFolderEntryKind::UnsafeName) Refuse(destination, report_);
      else if (kind == PlainFolderEntryKind::File) Copy(kitFolder + entry.Name, destination, entry.Size);
    } while (FindNext(entry) == 0);
    FindClose(entry);
  }

private:
  // sourceSize: the source's, as its folder's search gave it.
  void Copy(const std::string& source, const std::string& destination, std::uint64_t sourceSize) {
    if (mode_ == KitWalkMode::Preview) {
      const std::optional<std::uint32_t> there = PathAttributes(destination, names_.get());
      if (const std::optional<CopyFailure> obstacle = obstacles_.Of(destination, there, sourceSize))
        report_.failedCopies.push_back({destination, *obstacle});
      else report_.copied.push_back({destination, there.has_value()});
      return;
    }
    host_.CopyProgress(report_.copied.size() + report_.failedCopies.size() + copies_.Pending() + 1);
    host_.SetProgressText(destination);
    KitWalkReport& report = report_;
    copies_.Copy(source, destination, false, [&report, destination](bool copied, bool replaced, CopyRefusal refusal) {
      if (copied) report.copied.push_back({destination, replaced});
      else report.failedCopies.push_back({destination, CopyFailureOf(refusal)});
    });
    host_.ProcessMessages();
  }

  void PatchFolder(const std::string& name) {
    copies_.Commit();
    report_.patches.push_back(mode_ == KitWalkMode::Preview ? PreviewArchivePatch(host_, name)
                                                            : ApplyArchivePatch(host_, name));
  }

  RunHost& host_;
  KitWalkMode mode_;
  KitWalkReport& report_;
  // A kit may add thousands of files to one folder: each new name is checked against what the
  // walk already knows of that folder, not against a fresh read of it. Its copies use it until
  // they go, before it.
  const std::unique_ptr<FolderNameCache> names_ = NewFolderNameCache();
  CopyBatch copies_;
  CopyObstacles obstacles_;  // a preview's
};

struct CauseTexts {
  CopyFailure cause;
  std::string_view before;
  std::string_view advice;
};

// In the order the box gives them.
constexpr std::array<CauseTexts, 11> kCauseTexts{{
    {CopyFailure::ReservedName, messages::kCopiesReservedName, messages::kCopiesReservedNameAdvice},
    {CopyFailure::MissingFolder, messages::kCopiesNoFolder, messages::kCopiesNoFolderAdvice},
    {CopyFailure::FolderIsAFile, messages::kCopiesFolderIsAFile, messages::kCopiesFolderIsAFileAdvice},
    {CopyFailure::FolderReadOnly, messages::kCopiesFolderReadOnly, {}},  // the host's advice
    {CopyFailure::IsAFolder, messages::kCopiesIsAFolder, messages::kCopiesIsAFolderAdvice},
    {CopyFailure::NotAFile, messages::kCopiesNotAFile, messages::kCopiesNotAFileAdvice},
    {CopyFailure::ReadOnlyOrHidden, messages::kCopiesReadOnly, messages::kCopiesReadOnlyAdvice},
    {CopyFailure::InUse, messages::kCopiesInUse, messages::kCopiesInUseAdvice},
    {CopyFailure::InUseByOurRun, messages::kCopiesInUseByOurRun, messages::kCopiesInUseByOurRunAdvice},
    {CopyFailure::DiskFull, messages::kCopiesDiskFull, messages::kCopiesDiskFullAdvice},
    {CopyFailure::Other, messages::kCopiesOther, messages::kCopiesOtherAdvice},
}};

// A folder without rights gets the host's advice; every other cause its own.
std::string_view AdviceOf(const CauseTexts& texts) {
  return texts.cause == CopyFailure::FolderReadOnly ? messages::FolderRightsAdvice(HostFolderRightsRemedy())
                                                    : texts.advice;
}

// The paragraph of one cause, "" when no copy failed for it. A missing folder is named once,
// with the number of its files.
std::string CauseParagraph(const std::vector<FailedCopyGroup>& failed, const CauseTexts& texts) {
  const bool folders = texts.cause == CopyFailure::MissingFolder;
  std::string names;
  std::size_t count = 0;
  for (const FailedCopyGroup& group : failed) {
    if (group.cause != texts.cause || ++count > kNamesShown) continue;
    names += group.destination + (folders ? messages::FolderFileCount(group.files) : "") + "\n";
  }
  if (count == 0) return {};
  std::string text = "\n\n" + std::string(texts.before) + "\n" + names;
  if (count > kNamesShown) {
    text += std::string(messages::kCopiesMoreBefore) + std::to_string(count - kNamesShown) +
            std::string(folders ? messages::kCopiesMoreFoldersAfter : messages::kCopiesMoreAfter) + "\n";
  }
  return text + std::string(AdviceOf(texts));
}

}  // namespace

KitEntryKind ClassifyKitEntry(std::string_view name, std::uint32_t attr) {
  if (!SearchTakes(attr, kKitMask)) return KitEntryKind::Hidden;
  const bool folder = (attr & faDirectory) != 0;
  if (folder && (name == "." || name == "..")) return KitEntryKind::Dots;
  if (!folder && IsOwnProgramFile(name)) return KitEntryKind::OwnProgram;
  if (!IsSafeName(name)) return KitEntryKind::UnsafeName;
  if (!folder) return KitEntryKind::LooseFile;
  return IsPatchFolderName(name) ? KitEntryKind::PatchFolder : KitEntryKind::PlainFolder;
}

PlainFolderEntryKind ClassifyPlainFolderEntry(std::string_view name, std::uint32_t attr) {
  if (!SearchTakes(attr, kPlainFolderMask)) return PlainFolderEntryKind::Passed;
  return IsSafeName(name) ? PlainFolderEntryKind::File : PlainFolderEntryKind::UnsafeName;
}

KitWalkReport RunPatchKit(RunHost& host, KitWalkMode mode) {
  KitWalkReport report;
  TSearchRec entry;
  if (FindFirst(host.KitDir() + "*.*", kKitMask, entry) != 0) return report;
  if (mode == KitWalkMode::Run) RemoveStaleCopyTemps(WithTrailingSeparator(host.InstallDir()));
  Walk walk(host, mode, report);
  do {
    if (host.AbortRequested()) break;
    walk.Classify(entry);
  } while (FindNext(entry) == 0);
  FindClose(entry);
  walk.Finish();
  return report;
}

void CopyFolderFiles(RunHost& host, const std::string& folderName, KitWalkReport& report, KitWalkMode mode) {
  Walk walk(host, mode, report);
  walk.CopyFolder(folderName);
  walk.Finish();
}

std::string FailedCopiesMessage(const KitWalkReport& report) {
  const std::vector<FailedCopy>& failed = report.failedCopies;
  if (failed.empty()) return {};
  std::string text = std::string(messages::kCopiesFailedBefore) + std::to_string(failed.size()) +
                     std::string(messages::kCopiesFailedAfter);
  const std::vector<FailedCopyGroup> groups = GroupFailedCopies(failed);
  for (const CauseTexts& texts : kCauseTexts) text += CauseParagraph(groups, texts);
  return text;
}

}  // namespace pellorin
