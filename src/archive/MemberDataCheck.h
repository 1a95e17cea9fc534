#pragma once
// What the invariant checker (RPQVerify.h) leaves out because it needs the member bytes
// themselves: every compressed member is one LZO1X stream that decompresses to exactly its
// fileSize bytes, and the list text ends in its NUL. One line per problem, the first few
// dozen; empty when all is well.
#include <string>
#include <vector>

#include "archive/RPQ.h"

namespace pellorin {

// archive is open on the file at path (so invariants 1 to 6 hold); the file is read again
// through its own read-only handle, one member at a time.
std::vector<std::string> CheckMemberData(const std::string& path, RPQ& archive);

}  // namespace pellorin
