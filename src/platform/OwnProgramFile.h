#pragma once
// The program's own file as a kit carries it, which the kit walk never copies into the game:
// "Pellorin.exe" on both hosts, and on Linux also "Pellorin", the Linux build of the program;
// on Windows a file named "Pellorin" is only another file of the kit. Names compare exactly,
// letter case included.
#include <string_view>

namespace pellorin {

bool IsOwnProgramFile(std::string_view name);

}  // namespace pellorin
