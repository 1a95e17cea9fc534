#pragma once
// Where the run lock and its front request live on Linux: the user's runtime folder, which
// the system makes private to the user and empties when the session ends; without one, a
// folder of the user's own below /tmp, made private when it is made.
#include <string>

namespace pellorin {

// The folder's path; "" when $XDG_RUNTIME_DIR names no folder and the fallback folder cannot
// be made or is not the user's alone (another account's folder of that name is never used).
std::string RunLockFolder();

}  // namespace pellorin
