#pragma once
// What apply-kit settles before it writes anything: the installation folder to run on, and
// that the kit and that folder are what they claim to be. A kit and an installation given the
// wrong way round, or a folder that is no installation, would otherwise have the kit's files
// copied over files that are not the game's.
#include <ostream>
#include <string>
#include <string_view>

namespace pellorin::rpq {

// typed when it is not empty; otherwise the folder that the registry names, as the program
// takes it at start-up, with a line on note that says so. Throws Failure when the registry
// has no such folder; its message shows usage ("rpq apply-kit KIT INSTALL") to name one.
std::string ChosenInstallDir(const std::string& typed, std::ostream& note, std::string_view usage);

// Throw Failure, naming the folder as it was given, when it does not exist or is no folder.
void CheckKitFolder(const std::string& kit);
void CheckInstallFolder(const std::string& install);

// Throws Failure, naming the folder as it was given, when the kit is no folder, or the
// installation folder does not exist, is no folder, is the kit or lies inside it; when the kit
// looks like an installation (it holds an archive of the target table in a folder below
// sollowen) or the installation looks like a kit (it holds the program, or a patch folder with
// a patch index, at its top); or (unless force) when the installation holds no "sollowen"
// folder in any letter case. Each folder is told by what it holds, so that a plain folder
// "sollowen" in the kit does not make it pass for an installation.
void CheckKitAndInstall(const std::string& kit, const std::string& install, bool force);

}  // namespace pellorin::rpq
