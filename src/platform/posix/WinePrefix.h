#pragma once
// The Wine prefix that stands in for the Windows machine on Linux: its dosdevices/ folder maps
// the drive letters, its system.reg is the machine's registry.
#include <string>

namespace pellorin {

// $WINEPREFIX when set and not empty, otherwise ~/.wine.
std::string WinePrefix();

}  // namespace pellorin
