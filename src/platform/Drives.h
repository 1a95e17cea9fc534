#pragma once
// The machine's drives, which the folder chooser shows at the top of its tree and which
// Windows-style paths start with.
#include <string>
#include <vector>

namespace pellorin {

// The roots of the drives, as Windows texts with an upper-case letter ("C:\", "Z:\"), in
// letter order. Never fails: a drive that cannot be read is left out.
//  - Linux: the drives of the Wine prefix (WinePrefix()), one for each entry
//    dosdevices/<letter>: that leads to a folder. Devices ("d::"), ports ("com1") and links
//    that lead nowhere are not drives. Empty when the prefix has no such entry, for
//    example when there is no prefix at all; the caller then shows the host's root "/".
//  - Windows: the logical drives that the system lists (GetLogicalDriveStringsW), in the
//    same form.
// ToHostPath of a root gives the folder that lists the drive's contents.
std::vector<std::string> LogicalDrives();

}  // namespace pellorin
