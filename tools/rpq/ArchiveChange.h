#pragma once
// What a package must carry to bring one build of an archive (OLD) to the next (NEW): each
// member of NEW that OLD lacks or whose content differs. Content is what a member reads as,
// its decompressed bytes, so that a member only compressed anew or stored otherwise is no
// change. Members are matched by their three name hashes, as the archives themselves know
// them, so that a member which a list file leaves out still meets its counterpart; its name
// comes from NEW's list file, else from OLD's. The list files themselves are no members here.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveReader.h"

namespace pellorin::rpq {

struct ChangedMember {
  std::string name;                  // as a list file spells it
  RPQBlockEntry block;               // NEW's
  std::optional<RPQBlockEntry> old;  // OLD's, when OLD has the member: the package replaces it
};

struct ArchiveChange {
  std::vector<ChangedMember> members;  // in the order of NEW's list file
  std::size_t unchanged = 0;           // members of NEW whose content OLD already holds
};

// Reads the members of both that it must compare. Throws Failure naming the members when NEW
// lacks members that OLD has (a package cannot remove one), when a member to be carried has
// no name in either list file (a package entry needs its name), or when a member cannot be
// read.
ArchiveChange CompareArchives(ArchiveReader& from, ArchiveReader& to);

// A few names for a message, quoted and joined by ", ", with how many more there are.
std::string NamesShown(const std::vector<std::string>& names);

}  // namespace pellorin::rpq
