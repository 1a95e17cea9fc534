#include "InstallCheck.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "Errors.h"
#include "patch/InstallFolder.h"
#include "platform/PathAttributes.h"
#include "platform/WinPath.h"

namespace pellorin::rpq {

namespace {

namespace fs = std::filesystem;

const std::string kRegistryShown = "HKEY_LOCAL_MACHINE" + std::string(kInstallRegistryKey);

// Whether inner is folder or lies below it, both resolved to their real paths.
bool IsAtOrBelow(const std::string& inner, const std::string& folder) {
  std::error_code error;
  const fs::path real = fs::canonical(ToHostPath(inner), error);
  if (error) return false;
  const fs::path top = fs::canonical(ToHostPath(folder), error);
  if (error) return false;
  auto [end, unused] = std::mismatch(top.begin(), top.end(), real.begin(), real.end());
  return end == top.end();
}

}  // namespace

std::string ChosenInstallDir(const std::string& typed, std::ostream& note, std::string_view usage) {
  if (!typed.empty()) return typed;
  const RegistryInstallDir read = ReadRegistryInstallDir();
  const std::string name = " (" + std::string(usage) + ")";
  switch (read.found) {
    case RegistryInstallDir::Found::NoRegistry:
      throw std::runtime_error("no INSTALL given, and there is no registry to take it from (a Wine prefix: $WINEPREFIX, "
                               "else ~/.wine, with its system.reg); name the installation folder" + name);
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
    throw Failure(install, "the installation folder is the kit " + Quoted(kit) +
                               " or lies inside it (are KIT and INSTALL the wrong way round?)");
  }
  if (!force && !IsGameInstallation(install)) {
    throw Failure(install, "does not look like an installation of Quiveran: it has no sollowen folder (are KIT and "
                           "INSTALL the wrong way round? --force runs the kit on it all the same)");
  }
}

}  // namespace pellorin::rpq
