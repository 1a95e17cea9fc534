#pragma once
// Member names as relative paths: "data\items\sword.txt" is the file data/items/sword.txt
// below an output folder. A name that could reach outside that folder is refused, whatever
// it holds: an absolute name (a leading separator or drive letter), a "." or ".." part, an
// empty part (doubled or trailing separator, or an empty name).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellorin::rpq {

// Why name cannot be a path below a folder, or nullopt when it can. "\" and "/" both
// separate.
std::optional<std::string> MemberPathProblem(std::string_view name);

// The parts of a name that MemberPathProblem accepts.
std::vector<std::string> MemberPathParts(std::string_view name);

// The member name of a relative host path: its parts joined with "\".
std::string MemberNameOf(std::string_view relativePath);

}  // namespace pellorin::rpq
