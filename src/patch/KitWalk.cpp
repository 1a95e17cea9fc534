#include "KitWalk.h"

#include <array>
#include <optional>
#include <string_view>

#include "ApplyPatch.h"
#include "Messages.h"
#include "platform/CopyFile.h"
#include "platform/FindFile.h"
#include "platform/FolderNameRun.h"
#include "platform/PathAttributes.h"
#include "platform/WinPath.h"

namespace pellorin {
namespace {

constexpr std::uint32_t kKitMask = faDirectory;
constexpr std::uint32_t kPlainFolderMask = faReadOnly | faHidden | faSysFile;
constexpr std::size_t kNamesShown = 5;

bool IsOwnFile(std::string_view name) { return name == "Pellorin.exe" || name == "Pellorin"; }

bool IsPatchFolderName(std::string_view name) {
  constexpr std::string_view kSuffix = "patch";
  return name.size() > kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix;
}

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

void Copy(RunHost& host, KitWalkMode mode, const std::string& source, const std::string& destination,
          KitWalkReport& report) {
  const bool replacing = PathAttributes(destination).has_value();
  if (mode == KitWalkMode::Preview) {
    if (const std::optional<CopyFailure> obstacle = CopyObstacle(source, destination))
      report.failedCopies.push_back({destination, *obstacle});
    else
      report.copied.push_back({destination, replacing});
    return;
  }
  host.CopyProgress(report.copied.size() + report.failedCopies.size() + 1);
  host.SetProgressText(destination);
  if (CopyFileA(source, destination, false))
    report.copied.push_back({destination, replacing});
  else
    report.failedCopies.push_back({destination, CopyObstacle(source, destination).value_or(CopyFailure::Other)});
  host.ProcessMessages();
}

void PatchFolder(RunHost& host, KitWalkMode mode, const std::string& name, KitWalkReport& report) {
  report.patches.push_back(mode == KitWalkMode::Preview ? PreviewArchivePatch(host, name)
                                                        : ApplyArchivePatch(host, name));
}

void Classify(RunHost& host, KitWalkMode mode, const TSearchRec& entry, KitWalkReport& report) {
  const std::string& name = entry.Name;
  bool folder = (entry.Attr & faDirectory) != 0;
  if (!folder) {
    if (IsOwnFile(name)) return;
    std::string destination = Destination(host, name);
    if (!IsSafeName(name)) Refuse(destination, report);
    else Copy(host, mode, host.KitDir() + name, destination, report);
    return;
  }
  if (name == "." || name == "..") return;
  if (!IsSafeName(name)) {
    Refuse(Destination(host, name), report);
    return;
  }
  if (IsPatchFolderName(name)) PatchFolder(host, mode, name, report);
  else CopyFolderFiles(host, name, report, mode);
}

struct CauseTexts {
  CopyFailure cause;
  std::string_view before;
  std::string_view advice;
};

// In the order the box gives them.
constexpr std::array<CauseTexts, 5> kCauseTexts{{
    {CopyFailure::MissingFolder, messages::kCopiesNoFolder, messages::kCopiesNoFolderAdvice},
    {CopyFailure::ReadOnlyOrHidden, messages::kCopiesReadOnly, messages::kCopiesReadOnlyAdvice},
    {CopyFailure::InUse, messages::kCopiesInUse, messages::kCopiesInUseAdvice},
    {CopyFailure::DiskFull, messages::kCopiesDiskFull, messages::kCopiesDiskFullAdvice},
    {CopyFailure::Other, messages::kCopiesOther, messages::kCopiesOtherAdvice},
}};

// The paragraph of one cause, "" when no copy failed for it.
std::string CauseParagraph(const std::vector<FailedCopy>& failed, const CauseTexts& texts) {
  std::string names;
  std::size_t count = 0;
  for (const FailedCopy& copy : failed) {
    if (copy.cause != texts.cause) continue;
    if (++count <= kNamesShown) names += copy.destination + "\n";
  }
  if (count == 0) return {};
  std::string text = "\n\n" + std::string(texts.before) + "\n" + names;
  if (count > kNamesShown) {
    text += std::string(messages::kCopiesMoreBefore) + std::to_string(count - kNamesShown) +
            std::string(messages::kCopiesMoreAfter) + "\n";
  }
  return text + std::string(texts.advice);
}

}  // namespace

KitWalkReport RunPatchKit(RunHost& host, KitWalkMode mode) {
  KitWalkReport report;
  // A kit may add thousands of files to one folder: each new name is checked against what
  // the walk already knows of that folder, not against a fresh read of it.
  const FolderNameRun folderNames;
  TSearchRec entry;
  if (FindFirst(host.KitDir() + "*.*", kKitMask, entry) != 0) return report;
  RemoveStaleCopyTemps(WithTrailingSeparator(host.InstallDir()));
  do {
    if (host.AbortRequested()) break;
    Classify(host, mode, entry, report);
  } while (FindNext(entry) == 0);
  FindClose(entry);
  return report;
}

void CopyFolderFiles(RunHost& host, const std::string& folderName, KitWalkReport& report, KitWalkMode mode) {
  const std::string destinationFolder = Destination(host, folderName) + SeparatorOf(host.InstallDir());
  if (!IsSafeName(folderName)) {
    Refuse(destinationFolder, report);
    return;
  }
  const std::string kitFolder = host.KitDir() + folderName + SeparatorOf(host.KitDir());
  TSearchRec entry;
  if (FindFirst(kitFolder + "*.*", kPlainFolderMask, entry) != 0) return;
  RemoveStaleCopyTemps(destinationFolder);
  do {
    if (host.AbortRequested()) break;
    std::string destination = destinationFolder + entry.Name;
    if (!IsSafeName(entry.Name)) Refuse(destination, report);
    else Copy(host, mode, kitFolder + entry.Name, destination, report);
  } while (FindNext(entry) == 0);
  FindClose(entry);
}

std::string FailedCopiesMessage(const KitWalkReport& report) {
  const std::vector<FailedCopy>& failed = report.failedCopies;
  if (failed.empty()) return {};
  std::string text = std::string(messages::kCopiesFailedBefore) + std::to_string(failed.size()) +
                     std::string(messages::kCopiesFailedAfter);
  for (const CauseTexts& texts : kCauseTexts) text += CauseParagraph(failed, texts);
  return text;
}

}  // namespace pellorin
