#include "InstallFolder.h"

#include "platform/PathAttributes.h"
#include "platform/Registry.h"
#include "platform/WinPath.h"

namespace pellorin {

RegistryInstallDir ReadRegistryInstallDir() {
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  // Read-only, so that an account which may only read the key still gets the folder.
  if (registry.OpenKeyReadOnly(std::string(kInstallRegistryKey))) {
    RegistryInstallDir result{RegistryInstallDir::Found::Folder, registry.ReadString(std::string(kInstallRegistryValue))};
    registry.CloseKey();
    return result;
  }
  // The root opens whenever there is a registry at all.
  const bool registryThere = registry.OpenKeyReadOnly("\\");
  return {registryThere ? RegistryInstallDir::Found::NoKey : RegistryInstallDir::Found::NoRegistry, {}};
}

bool IsGameInstallation(const std::string& installDir) {
  return !installDir.empty() && IsFolderAt(WithTrailingSeparator(installDir) + "sollowen");
}

}  // namespace pellorin
