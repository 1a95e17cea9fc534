#include "KitWalk.h"

#include <string_view>

#include "ApplyPatch.h"
#include "platform/CopyFile.h"
#include "platform/FindFile.h"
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

void Copy(RunHost& host, const std::string& source, const std::string& destination, KitWalkReport& report) {
  host.SetProgressText(destination);
  if (!CopyFileA(source, destination, false)) report.failedCopies.push_back(destination);
  host.ProcessMessages();
}

void Classify(RunHost& host, const TSearchRec& entry, KitWalkReport& report) {
  const std::string& name = entry.Name;
  bool folder = (entry.Attr & faDirectory) != 0;
  if (!folder) {
    if (IsOwnFile(name)) return;
    std::string destination = WithTrailingSeparator(host.InstallDir()) + name;
    if (!IsSafeName(name)) report.failedCopies.push_back(destination);
    else Copy(host, host.KitDir() + name, destination, report);
    return;
  }
  if (name == "." || name == "..") return;
  if (!IsSafeName(name)) {
    report.failedCopies.push_back(WithTrailingSeparator(host.InstallDir()) + name);
    return;
  }
  if (IsPatchFolderName(name)) ApplyArchivePatch(host, name);
  else CopyFolderFiles(host, name, report);
}

}  // namespace

KitWalkReport RunPatchKit(RunHost& host) {
  KitWalkReport report;
  TSearchRec entry;
  if (FindFirst(host.KitDir() + "*.*", kKitMask, entry) != 0) return report;
  RemoveStaleCopyTemps(WithTrailingSeparator(host.InstallDir()));
  do {
    if (host.AbortRequested()) break;
    Classify(host, entry, report);
  } while (FindNext(entry) == 0);
  FindClose(entry);
  return report;
}

void CopyFolderFiles(RunHost& host, const std::string& folderName, KitWalkReport& report) {
  const std::string destinationFolder = WithTrailingSeparator(host.InstallDir()) + folderName + kPathSeparator;
  if (!IsSafeName(folderName)) {
    report.failedCopies.push_back(destinationFolder);
    return;
  }
  const std::string kitFolder = host.KitDir() + folderName + kPathSeparator;
  TSearchRec entry;
  if (FindFirst(kitFolder + "*.*", kPlainFolderMask, entry) != 0) return;
  RemoveStaleCopyTemps(destinationFolder);
  do {
    if (host.AbortRequested()) break;
    std::string destination = destinationFolder + entry.Name;
    if (!IsSafeName(entry.Name)) report.failedCopies.push_back(destination);
    else Copy(host, kitFolder + entry.Name, destination, report);
  } while (FindNext(entry) == 0);
  FindClose(entry);
}

std::string FailedCopiesMessage(const KitWalkReport& report) {
  const std::vector<std::string>& failed = report.failedCopies;
  if (failed.empty()) return {};
  std::string text = "有 " + std::to_string(failed.size()) + " 個檔案無法更新：\n";
  for (std::size_t i = 0; i < failed.size() && i < kNamesShown; ++i) text += failed[i] + "\n";
  if (failed.size() > kNamesShown) text += "……以及另外 " + std::to_string(failed.size() - kNamesShown) + " 個檔案\n";
  text += "請關閉Quiveran並確認安裝資料夾可以寫入後，再執行一次更新。";
  return text;
}

}  // namespace pellorin
