#pragma once
// The check of rpq verify on an archive that no journal lies beside: every invariant of the
// format (invariant 7 as well: an archive that a patch cannot update is not sound either),
// every member's data inside the file, every compressed member decompressing to its plain
// size; and a journal set aside beside it. Nothing is written.
#include <string>
#include <vector>

namespace pellorin::rpq {

// The problems found, empty when the archive is sound. Throws Failure when a journal lies
// beside the archive or an update holds it: the file is then not what an update left whole.
std::vector<std::string> SoundnessProblems(const std::string& path);

}  // namespace pellorin::rpq
