#pragma once
// The running program's own file, as a host path: for a tool that finds files installed
// beside it, and for a program that takes its folder for the kit.
#include <string>

namespace pellorin {

// Host::ExecutablePath of the host in use (see platform/Host.h).
std::string ExecutablePath();

// The full path by which the program was started, a link's own path when it was started
// through a link (its folder is where the player started it), made whole against the current
// folder, so to be asked before anything changes that folder. Where the system tells no such
// path, or the one it tells is not the running program, ExecutablePath().
std::string StartedProgramPath();

}  // namespace pellorin
