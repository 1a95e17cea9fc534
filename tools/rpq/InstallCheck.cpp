#include "InstallCheck.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "Errors.h"
#include "patch/ApplyPatch.h"
#include "patch/InstallFolder.h"
#include "patch/KitWalk.h"
#include "platform/FindFile.h"
#include "platform/OwnProgramFile.h"
#include "platform/PathAttributes.h"
#include "platform/PathLook.h"
#include "platform/WinPath.h"

namespace pellorin::rpq {

namespace {

// Real paths are compared part by part as text (std::filesystem's lexical calls, which ask
// nothing of the disk).
namespace fs = std::filesystem;

const std::string kRegistryShown = "HKEY_LOCAL_MACHINE" + std::string(kInstallRegistryKey);

// Whether inner is folder or lies below it, both resolved to their real paths.
bool IsAtOrBelow(const std::string& inner, const std::string& folder) {
  const std::optional<std::string> innerReal = RealPath(ToHostPath(inner));
  if (!innerReal) return false;
  const std::optional<std::string> folderReal = RealPath(ToHostPath(folder));
  if (!folderReal) return false;
  const fs::path real(*innerReal), top(*folderReal);
  auto [end, unused] = std::mismatch(top.begin(), top.end(), real.begin(), real.end());
  return end == top.end();
}

const std::string kWrongWayRound = " (are KIT and INSTALL the wrong way round?)";

// An archive of the target table that only an installation holds: one in a folder below
// sollowen, which no kit installs (the walk copies one level of a plain folder). Model.rpq and
// Object.rpq lie in sollowen itself, where a kit's plain folder may carry a whole new copy.
std::optional<std::string> InstalledArchiveIn(const std::string& folder) {
  for (const PatchTarget& target : PatchTargets()) {
    if (target.archiveSubpath.find('\\') == std::string_view::npos) continue;
    std::string path = JoinPath(folder, "sollowen\\" + std::string(target.archiveSubpath));
    if (FileExists(path)) return path;
  }
  return std::nullopt;
}

// Whether the folder holds a patch index that names an archive of the target table.
bool HoldsPatchIndex(const std::string& folder) {
  const std::optional<std::string> index = FindPatchIndex(WithTrailingSeparator(folder));
  return index && FindPatchTarget(*index) != nullptr;
}

// What the kit walk would take from the folder as a kit's own: the program, or a patch folder
// with a patch index in it (a folder of the game whose name merely ends in "patch" is none);
// "" when it holds neither. Hidden entries are passed over, as the walk passes them over.
std::string KitPartIn(const std::string& folder) {
  TSearchRec entry;
  for (int more = FindFirst(WithTrailingSeparator(folder) + "*.*", faDirectory | faReadOnly, entry); more == 0;
       more = FindNext(entry)) {
    const std::string path = WithTrailingSeparator(folder) + entry.Name;
    if ((entry.Attr & faDirectory) == 0) {
      if (IsOwnProgramFile(entry.Name)) return "the program " + Quoted(path);
    } else if (IsPatchFolderName(entry.Name) && HoldsPatchIndex(path)) {
      return "the patch folder " + Quoted(path);
    }
  }
  return {};
}

}  // namespace

std::string ChosenInstallDir(const std::string& typed, std::ostream& note, std::string_view usage) {
  if (!typed.empty()) return typed;
  const RegistryInstallDir read = ReadRegistryInstallDir();
  const std::string name = " (" + std::string(usage) + ")";
  switch (read.found) {
    case RegistryInstallDir::Found::NoRegistry:
      throw std::runtime_error("no INSTALL given, and there is no registry to take it from (a Wine prefix: $WINEPREFIX, "
                               "else ~/.wine, with its system.reg); name the installation folder" +
                               name);
    case RegistryInstallDir::Found::NoKey:
      throw std::runtime_error("no INSTALL given, and the registry has no key " + kRegistryShown +
                               " (the game is not installed in this prefix); name the installation folder" + name);
    case RegistryInstallDir::Found::Folder:
      break;
  }
  if (read.folder.empty()) {
    throw std::runtime_error("no INSTALL given, and the registry key " + kRegistryShown + " has no \"" +
                             std::string(kInstallRegistryValue) + "\" value; name the installation folder" + name);
  }
  note << "installation folder from the registry: " << read.folder << '\n';
  return read.folder;
}

void CheckKitFolder(const std::string& kit) {
  if (!IsFolderAt(kit)) throw Failure(kit, PathAttributes(kit) ? "the kit is not a folder" : "the kit does not exist");
}

void CheckInstallFolder(const std::string& install) {
  if (!IsFolderAt(install)) {
    throw Failure(install, PathAttributes(install) ? "the installation folder is not a folder"
                                                   : "the installation folder does not exist");
  }
}

void CheckKitAndInstall(const std::string& kit, const std::string& install, bool force) {
  CheckKitFolder(kit);
  CheckInstallFolder(install);
  if (IsAtOrBelow(install, kit)) {
    throw Failure(install, "the installation folder is the kit " + Quoted(kit) + " or lies inside it" + kWrongWayRound);
  }
  if (const std::optional<std::string> archive = InstalledArchiveIn(kit)) {
    throw Failure(kit, "looks like an installation of Quiveran, not a kit: it holds the archive " + Quoted(*archive) +
                           kWrongWayRound);
  }
  if (const std::string part = KitPartIn(install); !part.empty()) {
    throw Failure(install, "looks like a patch kit, not an installation: it holds " + part + kWrongWayRound);
  }
  if (!force && !IsGameInstallation(install)) {
    throw Failure(install, "does not look like an installation of Quiveran: it has no sollowen folder (are KIT and "
                           "INSTALL the wrong way round? --force runs the kit on it all the same)");
  }
}

}  // namespace pellorin::rpq
