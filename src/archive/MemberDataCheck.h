#pragma once
// What the invariant checker (RPQVerify.h) leaves out because it needs the member bytes
// themselves: every compressed member is one LZO1X stream that decompresses to exactly its
// fileSize bytes, and the list text ends in its NUL. One line per problem, the first few
// dozen; empty when all is well.
#include <string>
#include <vector>

#include "archive/RPQVerify.h"

namespace pellorin {

// tables are the sound head and tables of the file at path (CheckArchiveFile gave them); the
// member data is read through a read-only handle, one member at a time into one pair of
// buffers (stored and plain) that grows to the largest member and is used again.
std::vector<std::string> CheckMemberData(const std::string& path, const LoadedArchive& tables);

}  // namespace pellorin
