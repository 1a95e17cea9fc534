/*
 * Matches exact, case-sensitive names, with or without the .exe ending.
 */
#include "platform/OwnProgramFile.h"

namespace pellorin {

bool IsOwnProgramFile(std::string_view name) { return name == "Pellorin.exe" || name == "Pellorin"; }

}  // namespace pellorin
