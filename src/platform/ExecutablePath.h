#pragma once
// The running program's own file, as a host path: for a tool that finds files installed
// beside it.
#include <string>

namespace pellorin {

// The full path of this process's executable; "" when the system does not tell.
std::string ExecutablePath();

}  // namespace pellorin
