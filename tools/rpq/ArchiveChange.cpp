/*
 * Compares two archives and works out which members a package must carry to turn the old one into
 * the new one. Members are matched by the three hashes of their names, because the hash table
 * holds no names; the list files supply those. CompareArchives first refuses a removed member,
 * then walks the new members in a settled order, counts those with equal content and collects the
 * rest with their old and new blocks. A changed or added member without a name makes the whole
 * comparison fail.
 */
#include "ArchiveChange.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "Errors.h"
#include "MemberReader.h"
#include "archive/MemberName.h"

namespace pellorin::rpq {

namespace {

constexpr std::size_t kNamesShown = 10;

using HashKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
using Names = std::vector<std::pair<HashKey, std::string>>;

HashKey KeyOf(const RPQHashEntry& entry) { return {entry.hashA, entry.hashB, entry.hashC}; }

// The hash kinds 0, 1 and 2 must stand in the order hashA, hashB, hashC that KeyOf uses, or no
// listed name would find its member.
HashKey KeyOfName(const RPQ& archive, std::string_view name) {
  return {archive.HashName(name, 0), archive.HashName(name, 1), archive.HashName(name, 2)};
}

// Every member of an archive but its list file, by its hashes.
std::map<HashKey, RPQBlockEntry> MembersByHashes(ArchiveReader& reader) {
  const RPQ& archive = reader.Archive();
  const HashKey list = KeyOfName(archive, kListFileName);
  std::map<HashKey, RPQBlockEntry> members;
  for (const RPQHashEntry& entry : archive.HashTable()) {
    // With the list file left out, a list file that differs or is absent counts neither as a
    // change nor as a removal.
    if (entry.IsFree() || KeyOf(entry) == list) continue;
    // emplace keeps the first entry when two have the same hashes.
    members.emplace(KeyOf(entry), archive.BlockRing()[static_cast<std::uint32_t>(entry.blockIndex)]);
  }
  return members;
}

// The names of reader's list file in its order, with their hashes: a name listed twice, or
// in two letter cases, only as first listed.
Names ListedNames(ArchiveReader& reader) {
  Names listed;
  std::set<HashKey> seen;
  for (std::string& name : reader.ListedNames()) {
    if (!FitsNameBuffer(name)) continue;  // no member can have it
    const HashKey key = KeyOfName(reader.Archive(), name);
    if (seen.insert(key).second) listed.emplace_back(key, std::move(name));
  }
  return listed;
}

std::string Unnamed(const HashKey& key) {
  // The text takes 68 characters with its three 8-digit hashes, so it fits with its terminator.
  char text[96];
  std::snprintf(text, sizeof text, "a member that no list file names (hashes %08X %08X %08X)", std::get<0>(key),
                std::get<1>(key), std::get<2>(key));
  return text;
}

// The length of the content once unpacked: fileSize counts for a compressed block, while one
// stored as it is has its storedSize.
std::uint32_t PlainSize(const RPQBlockEntry& block) { return block.IsCompressed() ? block.fileSize : block.storedSize; }

bool SameContent(MemberReader& oldReader, const RPQBlockEntry& oldBlock, MemberReader& newReader,
                 const RPQBlockEntry& newBlock, const std::string& shown) {
  // Unequal sizes settle the answer without reading either member. Past this, unpacked content is
  // compared, so a member that was merely compressed differently is unchanged.
  if (PlainSize(oldBlock) != PlainSize(newBlock)) return false;
  const MemberData oldData = oldReader.Read(oldBlock, shown);
  const MemberData newData = newReader.Read(newBlock, shown);
  return std::ranges::equal(oldData.content, newData.content);
}

// NEW's members in the order of its list file, then those that only OLD's list file names,
// then those without a name (an empty one).
Names NewMembersInOrder(const std::map<HashKey, RPQBlockEntry>& newMembers, const Names& newNames, const Names& oldNames) {
  Names order;
  std::set<HashKey> named;
  // NEW's names go first, so its spelling wins where both lists name a member. A listed name
  // without a member in NEW is skipped.
  for (const Names* names : {&newNames, &oldNames}) {
    for (const auto& [key, name] : *names) {
      if (newMembers.contains(key) && named.insert(key).second) order.emplace_back(key, name);
    }
  }
  // What is left follows in the order of the hashes, since the map is sorted by them.
  for (const auto& member : newMembers) {
    if (!named.contains(member.first)) order.emplace_back(member.first, std::string());
  }
  return order;
}

void CheckNothingRemoved(const std::map<HashKey, RPQBlockEntry>& oldMembers,
                         const std::map<HashKey, RPQBlockEntry>& newMembers, const Names& oldNames, ArchiveReader& from,
                         ArchiveReader& to) {
  const std::map<HashKey, std::string> names(oldNames.begin(), oldNames.end());
  std::vector<std::string> lacking;
  for (const auto& member : oldMembers) {
    if (newMembers.contains(member.first)) continue;
    const auto name = names.find(member.first);
    lacking.push_back(name != names.end() ? Quoted(name->second) : Unnamed(member.first));
  }
  if (lacking.empty()) return;
  // Sorted by the text shown, as the map would give them in hash order.
  std::ranges::sort(lacking);
  throw Failure(to.Path(), "NEW lacks " + std::to_string(lacking.size()) + " member(s) that OLD " + Quoted(from.Path()) +
                               " holds, and a package cannot remove a member: " + NamesShown(lacking));
}

}  // namespace

std::string NamesShown(const std::vector<std::string>& names) {
  std::string text;
  // With 12 names this writes the first 10 and then " and 2 more"; with exactly 10 there is no
  // tail.
  for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i) text += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kNamesShown) text += " and " + std::to_string(names.size() - kNamesShown) + " more";
  return text;
}

ArchiveChange CompareArchives(ArchiveReader& from, ArchiveReader& to) {
  const std::map<HashKey, RPQBlockEntry> oldMembers = MembersByHashes(from);
  const std::map<HashKey, RPQBlockEntry> newMembers = MembersByHashes(to);
  const Names oldNames = ListedNames(from);
  // Done before the loop, so a removed member is reported without reading any content.
  CheckNothingRemoved(oldMembers, newMembers, oldNames, from, to);

  ArchiveChange change;
  std::vector<std::string> nameless;
  MemberReader oldReader(from);
  MemberReader newReader(to);
  for (auto& [key, name] : NewMembersInOrder(newMembers, ListedNames(to), oldNames)) {
    const RPQBlockEntry& block = newMembers.at(key);
    const auto old = oldMembers.find(key);
    const std::string shown = name.empty() ? Unnamed(key) : Quoted(name);
    // A member that OLD lacks skips the comparison and counts as a change. The test comes before
    // the one for a name, so an unchanged member may stay nameless.
    if (old != oldMembers.end() && SameContent(oldReader, old->second, newReader, block, shown)) {
      ++change.unchanged;
      continue;
    }
    if (name.empty()) {
      nameless.push_back(shown);
      continue;
    }
    // An empty old block marks a member that OLD does not hold.
    change.members.push_back(
        {std::move(name), block, old != oldMembers.end() ? std::optional(old->second) : std::nullopt});
  }
  // Thrown after the loop, so that the message counts all the nameless members and not just the
  // first.
  if (!nameless.empty()) {
    throw Failure(to.Path(), "NEW holds " + std::to_string(nameless.size()) +
                                 " member(s) to be packed that neither list file names, and a package entry needs "
                                 "the member's name: " +
                                 NamesShown(nameless));
  }
  return change;
}

}  // namespace pellorin::rpq
