#pragma once
// Where the program finds the game's installation folder at start-up: the "workpath" value
// of HKEY_LOCAL_MACHINE\SOFTWARE\Morvessa\Quiveran, read once. The windows show it as the
// folder to confirm; rpq apply-kit takes it when no folder is named.
#include <optional>
#include <string>
#include <string_view>

namespace pellorin {

inline constexpr std::string_view kInstallRegistryKey = "\\SOFTWARE\\Morvessa\\Quiveran";
inline constexpr std::string_view kInstallRegistryValue = "workpath";

struct RegistryInstallDir {
  enum class Found {
    Folder,     // folder holds the value's text ("" when the key has no such value)
    NoKey,      // the registry is there but has no such key
    NoRegistry  // no registry to read (on Linux: no Wine prefix, or no system.reg in it)
  };
  Found found = Found::NoRegistry;
  std::string folder;
};

// Reads the value; a value that is not a string raises the registry's ERegistryException.
RegistryInstallDir ReadRegistryInstallDir();

// Whether the folder (a Windows-style or host path, with or without its trailing separator)
// is an installation of the game: it holds a "sollowen" folder, in any letter case. Asked
// before anything is copied, so that the kit never goes into a folder that is not the game's;
// an empty text, which would put every file beside whatever folder is current, is none.
bool IsGameInstallation(const std::string& installDir);

}  // namespace pellorin
