/*
 * Loads an archive's head, hash table and block table through a caller-supplied read function and
 * tests them against the numbered invariants. LoadArchive works in stages, header, hash table,
 * block ring, and each stage must pass before the next uses its values as sizes, offsets or
 * indexes. CheckThrough drives this path for both a byte span and an open file, and adds the
 * updating check last because that one indexes the ring without range tests. A stage that fails
 * returns no archive: problem lines describe a broken invariant, while an empty list means that a
 * read failed.
 */
#include "archive/RPQVerify.h"

#include <algorithm>
#include <array>
#include <utility>

#include "archive/HashChains.h"
#include "archive/NameHash.h"
#include "archive/ReadAt.h"
#include "support/FileAccess.h"
#include "support/UniqueFile.h"

namespace pellorin {
namespace {

// Kept in 64 bits so that 32-bit fields compared with it are widened; shifting a plain int this
// far would overflow it.
constexpr std::uint64_t kTwoGiB = std::uint64_t{1} << 31;

using problem_text::N;

}  // namespace

std::vector<std::string> CheckHeader(const RPQHeader& h, std::uint64_t fileLength) {
  ProblemLines problems;
  if (fileLength >= kTwoGiB)
    problems.Add([&] { return "6: the file is 2 GiB or longer (" + N(fileLength) + " bytes)"; });
  if (!ValidHashTableSize(h.hashTableSize)) {
    problems.Add([&] { return "1: hashTableSize " + N(h.hashTableSize) + " is not a power of two"; });
    // The tests below take the size as a modulus or subtract one from it, so a bad size ends the
    // check here. A 2 GiB line added above is still returned.
    return problems.Take();
  }
  const std::uint32_t size = h.hashTableSize;
  if (h.blockRingStart >= size)
    problems.Add([&] { return "2: blockRingStart " + N(h.blockRingStart) + " is not below hashTableSize " + N(size); });
  // One ring position must stay unused: with 16 positions and start 5, a count of 16 would give
  // blockRingNext 5, the same as a count of 0.
  if (h.blockCount > size - 1)
    problems.Add([&] { return "2: blockCount " + N(h.blockCount) + " is above hashTableSize - 1 (" + N(size - 1) + ")"; });
  // The sum is formed in 64 bits before the modulus and may wrap round the ring: size 16, start 14
  // and count 5 give 19 mod 16 = 3.
  if (h.blockRingNext != (std::uint64_t{h.blockRingStart} + h.blockCount) % size)
    problems.Add([&] {
      return "3: blockRingNext " + N(h.blockRingNext) + " is not (blockRingStart + blockCount) mod hashTableSize";
    });
  // In 32 bits, offset 4294967280 plus one 28-byte entry would wrap to 12 and pass. A table that
  // ends exactly at fileLength is accepted.
  if (std::uint64_t{h.blockTableOffset} + std::uint64_t{h.blockCount} * kBlockEntrySize > fileLength)
    problems.Add([&] {
      return "6: the block table (" + N(h.blockTableOffset) + " + " + N(h.blockCount) +
             " x 28) runs past the end of the file";
    });
  if (std::uint64_t{h.hashTableOffset} + std::uint64_t{size} * kHashEntrySize > fileLength)
    problems.Add([&] {
      return "6: the hash table (" + N(h.hashTableOffset) + " + " + N(size) + " x 20) runs past the end of the file";
    });
  return problems.Take();
}

namespace {

// The member extents of 6.
std::vector<std::string> CheckBlockExtents(const RPQHeader& h, std::uint64_t fileLength,
                                           std::span<const RPQBlockEntry> blockRing) {
  ProblemLines problems;
  const std::uint32_t size = h.hashTableSize;
  for (std::uint32_t i = 0; i < h.blockCount; ++i) {
    // The entries in use start at blockRingStart and may continue at ring position 0, so i counts
    // entries while index names the position that the problem line reports.
    const std::uint32_t index = static_cast<std::uint32_t>((std::uint64_t{h.blockRingStart} + i) % size);
    const RPQBlockEntry& b = blockRing[index];
    // An entry with storedSize 0 is tested too: its offset may equal fileLength but not exceed it.
    if (std::uint64_t{b.fileOffset} + b.storedSize > fileLength)
      problems.Add([&] {
        return "6: the data of block " + N(index) + " (" + N(b.fileOffset) + " + " + N(b.storedSize) +
               ") runs past the end of the file";
      });
  }
  return problems.Take();
}

// Invariants 4 and 5.
std::vector<std::string> CheckHashTable(const RPQHeader& h, std::span<const RPQHashEntry> hashTable) {
  ProblemLines problems;
  const std::uint32_t size = h.hashTableSize;
  // Entries first, so that the chain walk below may follow every link it meets.
  bool linksSound = true;
  for (std::uint32_t slot = 0; slot < size; ++slot) {
    const RPQHashEntry& e = hashTable[slot];
    if (e.IsFree()) {
      if (e.nextSlot != -1) {
        problems.Add([&] { return "5: free slot " + N(slot) + " has nextSlot " + std::to_string(e.nextSlot); });
        linksSound = false;
      }
      continue;
    }
    // The sign is tested before the cast, which would turn a negative index into a large positive
    // one. A bad blockIndex leaves linksSound alone, because the chain walk reads only hashA and
    // nextSlot.
    if (e.blockIndex < 0 ||
        !RingIndexInUse(static_cast<std::uint32_t>(e.blockIndex), h.blockRingStart, h.blockCount, size))
      problems.Add([&] {
        return "4: slot " + N(slot) + " holds blockIndex " + std::to_string(e.blockIndex) + ", not a block entry in use";
      });
    // The size is widened to a signed type, since comparing nextSlot with an unsigned size would
    // convert negative links to huge values. -1 is valid and ends a chain.
    if (e.nextSlot < -1 || e.nextSlot >= static_cast<std::int64_t>(size)) {
      problems.Add(
          [&] { return "5: slot " + N(slot) + " has nextSlot " + std::to_string(e.nextSlot) + " outside the table"; });
      linksSound = false;
    }
  }
  // The walk indexes hashTable and reached with nextSlot unchecked, so one link outside the table
  // would read out of bounds.
  if (!linksSound) return problems.Take();

  // Each chain from its home slot: members of that home only, no slot met twice.
  std::vector<bool> reached(size, false);
  // The reached marks are shared by all chains and not reset for each home. That exposes both a
  // cycle and two chains that merge, and keeps the whole walk linear in the table size, as no slot
  // is passed twice.
  for (std::uint32_t home = 0; home < size; ++home) {
    const RPQHashEntry& head = hashTable[home];
    // A chain starts only where the home slot holds a member of its own home. If slot 5 holds an
    // entry whose home is 2, no walk starts at 5, and entries of home 5 stored elsewhere are
    // reported either as strangers in another chain or as unreachable.
    if (head.IsFree() || HomeOf(head.hashA, size) != home) continue;
    std::int32_t slot = static_cast<std::int32_t>(home);
    while (slot != -1) {
      const auto s = static_cast<std::uint32_t>(slot);
      const RPQHashEntry& e = hashTable[s];
      // With links 3 -> 7 -> 3 the third step finds slot 3 already marked, and the break is what
      // ends the loop.
      if (reached[s]) {
        problems.Add([&] { return "5: the chain of home slot " + N(home) + " meets slot " + N(s) + " a second time"; });
        break;
      }
      reached[s] = true;
      if (e.IsFree()) {
        problems.Add([&] { return "5: the chain of home slot " + N(home) + " runs through free slot " + N(s); });
        break;
      }
      // A stranger is reported but the walk goes on through it, so that the members behind it
      // still count as reached. Its own mark stays set, which keeps the last loop from reporting
      // it again.
      if (HomeOf(e.hashA, size) != home)
        problems.Add([&] {
          return "5: the chain of home slot " + N(home) + " holds slot " + N(s) + " of home slot " +
                 N(HomeOf(e.hashA, size));
        });
      slot = e.nextSlot;
    }
  }
  for (std::uint32_t slot = 0; slot < size; ++slot)
    if (!hashTable[slot].IsFree() && !reached[slot])
      problems.Add([&] {
        return "5: slot " + N(slot) + " is not reachable from its home slot " + N(HomeOf(hashTable[slot].hashA, size));
      });
  return problems.Take();
}

}  // namespace

std::vector<std::string> CheckUpdatable(const RPQHeader& h, std::span<const RPQHashEntry> hashTable,
                                        std::span<const RPQBlockEntry> blockRing, std::uint32_t listIndex) {
  ProblemLines problems;
  // One flag for each ring position, set by the first hash entry that names it; every further
  // entry naming the same block adds a line.
  std::vector<bool> named(blockRing.size(), false);
  for (const RPQHashEntry& e : hashTable) {
    if (e.IsFree()) continue;
    // No range test is made here: the entries must have passed CheckHashTable, which ties each
    // blockIndex to a block in use, and blockRing must hold hashTableSize positions.
    const auto index = static_cast<std::size_t>(e.blockIndex);
    if (named[index]) problems.Add([&] { return "7: block " + N(index) + " is named by more than one hash entry"; });
    named[index] = true;
  }
  const RPQBlockEntry& list = blockRing[listIndex];
  if (list.fileSize == 0)
    problems.Add([&] { return "7: the list file's fileSize is 0: its text has no terminating NUL"; });
  if (list.fileSize >= kTwoGiB)
    problems.Add([&] { return "7: the list file's fileSize " + N(list.fileSize) + " is 2 GiB or more"; });
  if (!list.IsCompressed() && list.storedSize != list.fileSize)
    problems.Add([&] {
      return "7: the list file is stored uncompressed with storedSize " + N(list.storedSize) + " and fileSize " +
             N(list.fileSize);
    });
  if (list.fileOffset < kArchiveHeadSize)
    problems.Add([&] { return "7: the list file's data at " + N(list.fileOffset) + " lies in the archive head"; });
  for (std::uint32_t i = 0; i < h.blockCount; ++i) {
    const std::uint32_t index = static_cast<std::uint32_t>((std::uint64_t{h.blockRingStart} + i) % h.hashTableSize);
    const RPQBlockEntry& b = blockRing[index];
    // The list file is not measured against itself, and a member without stored bytes has nothing
    // an update could overwrite, so its offset does not matter.
    if (index == listIndex || b.storedSize == 0) continue;
    if (b.fileOffset < kArchiveHeadSize)
      problems.Add(
          [&] { return "7: the data of block " + N(index) + " at " + N(b.fileOffset) + " lies in the archive head"; });
    // Touching is allowed: with the list file at 1200, data at 1000 may be 200 bytes long, while
    // 201 bytes are reported.
    if (std::uint64_t{b.fileOffset} + b.storedSize > list.fileOffset)
      problems.Add([&] {
        return "7: the data of block " + N(index) + " reaches behind the list file's fileOffset " + N(list.fileOffset);
      });
  }
  return problems.Take();
}

std::optional<RPQHeader> LoadHeader(std::uint64_t fileLength, const ReadRange& read, std::vector<std::string>& found) {
  found.clear();
  if (fileLength < kArchiveHeadSize) {
    found.push_back("the file is shorter than the 48-byte head (" + N(fileLength) + " bytes)");
    return std::nullopt;
  }
  std::array<std::uint8_t, kArchiveHeadSize> head{};
  // found is still empty here, which is how callers tell a failed read from a broken archive.
  if (!read(0, head)) return std::nullopt;
  const RPQPreamble preamble = DecodePreamble(std::span(head).first<kPreambleSize>());
  // The preamble is judged before the header is decoded, so a file of another kind gets this one
  // line and not a list of header problems drawn from unrelated bytes.
  if (!preamble.Valid()) {
    found.push_back("not an archive: magic " + N(preamble.magic) + ", headerTag " + N(preamble.headerTag));
    return std::nullopt;
  }
  const RPQHeader header = DecodeHeader(std::span(head).subspan<kHeaderOffset, kHeaderSize>());
  found = CheckHeader(header, fileLength);
  if (!found.empty()) return std::nullopt;
  return header;
}

std::optional<LoadedArchive> LoadArchive(std::uint64_t fileLength, const ReadRange& read,
                                         std::vector<std::string>& found) {
  const std::optional<RPQHeader> header = LoadHeader(fileLength, read, found);
  if (!header) return std::nullopt;
  LoadedArchive loaded;
  loaded.header = *header;
  const RPQHeader& h = loaded.header;

  // The hash table is checked before the block ring is made: a table that claims more
  // slots than the file could name costs no ring.
  loaded.hashTable.assign(h.hashTableSize, kFreeHashEntry);
  std::vector<std::uint8_t> raw;
  constexpr std::uint32_t kSlotsAtOnce = 1u << 16;  // raw bytes never as large as the entries
  // CheckHeader has fitted the table into a file below 2 GiB, so at 20 bytes a slot there are at
  // most 2^26 slots and first cannot wrap. A table of 131072 slots takes two rounds; one of 1024
  // takes a single short round.
  for (std::uint32_t first = 0; first < h.hashTableSize; first += kSlotsAtOnce) {
    const std::uint32_t count = std::min(kSlotsAtOnce, h.hashTableSize - first);
    raw.assign(std::size_t{count} * kHashEntrySize, 0);
    if (!read(static_cast<std::uint32_t>(h.hashTableOffset + std::uint64_t{first} * kHashEntrySize), raw))
      return std::nullopt;
    DecodeHashEntries(raw, std::span(loaded.hashTable).subspan(first, count));
  }
  found = CheckHashTable(h, loaded.hashTable);
  if (!found.empty()) return std::nullopt;

  loaded.blockRing.assign(h.hashTableSize, RPQBlockEntry{});
  // The file holds the entries in one piece, but the ring may split them: with 16 positions, start
  // 14 and count 5, the first two go to 14 and 15 and the other three to 0 to 2.
  const RingRuns runs = BlockTableRuns(h.blockRingStart, h.blockCount, h.hashTableSize);
  raw.assign(std::size_t{h.blockCount} * kBlockEntrySize, 0);
  if (!read(h.blockTableOffset, raw)) return std::nullopt;
  const std::span<const std::uint8_t> rawBlocks(raw);
  DecodeBlockEntries(rawBlocks.first(std::size_t{runs.head.count} * kBlockEntrySize),
                     std::span(loaded.blockRing).subspan(runs.head.first, runs.head.count));
  DecodeBlockEntries(rawBlocks.subspan(std::size_t{runs.head.count} * kBlockEntrySize),
                     std::span(loaded.blockRing).first(runs.tail.count));
  found = CheckBlockExtents(h, fileLength, loaded.blockRing);
  if (!found.empty()) return std::nullopt;
  return loaded;
}

namespace {

// Invariant 7 for a loaded archive.
std::vector<std::string> CheckLoadedForUpdating(const LoadedArchive& loaded) {
  CryptTable crypt;
  BuildCryptTable(crypt);
  // A negative slot means the name was not found and must be handled before it is used as an
  // index. The blockIndex read below was already checked while loading.
  const std::int32_t listSlot = FindSlot(loaded.hashTable, HashNameAll(crypt, kListFileName));
  if (listSlot < 0) return {"7: the archive has no list file"};
  return CheckUpdatable(loaded.header, loaded.hashTable, loaded.blockRing,
                        static_cast<std::uint32_t>(loaded.hashTable[static_cast<std::size_t>(listSlot)].blockIndex));
}

std::vector<std::string> CheckThrough(std::uint64_t fileLength, const ReadRange& read, ArchiveUse use,
                                      const std::string& unreadable, LoadedArchive* tables) {
  std::vector<std::string> problems;
  std::optional<LoadedArchive> loaded = LoadArchive(fileLength, read, problems);
  if (!loaded) return problems.empty() ? std::vector<std::string>{unreadable} : problems;
  if (use == ArchiveUse::Updating) problems = CheckLoadedForUpdating(*loaded);
  // The tables are handed over only after the updating check as well, so *tables keeps its former
  // contents whenever a problem is returned.
  if (problems.empty() && tables != nullptr) *tables = std::move(*loaded);
  return problems;
}

}  // namespace

std::vector<std::string> CheckArchive(std::span<const std::uint8_t> file, ArchiveUse use) {
  const ReadRange read = [&](std::uint32_t position, std::span<std::uint8_t> bytes) {
    if (std::uint64_t{position} + bytes.size() > file.size()) return false;
    std::copy_n(file.begin() + position, bytes.size(), bytes.begin());
    return true;
  };
  return CheckThrough(file.size(), read, use, "a table lies outside the file", nullptr);
}

std::vector<std::string> CheckArchiveFile(const std::string& path, ArchiveUse use, LoadedArchive* tables) {
  // Checking never takes the file from anyone.
  const UniqueFile file(FileOpenRW(path.c_str(), FILE_MODE_READ_SHARED, FILE_ATTRIBUTE_NORMAL));
  if (!file.Valid()) return {"cannot open " + path};
  const FileHandle handle = file.Get();
  const std::uint32_t length = FileLength(handle);
  std::vector<std::string> result;
  // The failure value has to be caught before the length is used, as it would otherwise pass for a
  // length of 4294967295 bytes.
  if (length == INVALID_SET_FILE_POINTER) {
    result.push_back("6: the file is 2 GiB or longer, or its length cannot be taken");
  } else {
    const ReadRange read = [&](std::uint32_t position, std::span<std::uint8_t> bytes) {
      return ReadAt(handle, position, bytes);
    };
    result = CheckThrough(length, read, use, "cannot read " + path, tables);
  }
  return result;
}

}  // namespace pellorin
