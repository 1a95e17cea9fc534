#pragma once
// The invariants of an archive file, checked in one place: Open refuses every archive that
// breaks one of 1-6, BeginUpdate every list file that breaks 7, and tools, tests and fuzz
// targets check whole files with CheckArchive. Each check returns one line per broken
// invariant (at most a few dozen lines); an empty result means the archive is sound.
//
//  1  hashTableSize is a power of two
//  2  blockRingStart < hashTableSize and blockCount <= hashTableSize - 1
//  3  blockRingNext = (blockRingStart + blockCount) mod hashTableSize
//  4  every hash entry in use holds the ring index of a block entry in use
//  5  each member is reachable from its home slot, a chain holds only members of its own
//     home slot, chains have no cycles, every free slot has nextSlot -1
//  6  member data and both tables lie within the file, and the file is below 2 GiB
//  7  (for updating) the list file exists and is usable as the list text (fileSize not 0;
//     stored uncompressed only with storedSize = fileSize), no other member's stored bytes
//     reach behind its fileOffset, no member's stored bytes lie in the 48-byte head (the
//     update would write into the header, or the header over them), and no block entry is
//     named by two hash entries (replacing one name would change the other, the list file's
//     entry included)
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "archive/RPQFormat.h"

namespace pellorin {

enum class ArchiveUse { Reading, Updating };

namespace problem_text {
// A number as the problem lines write it: in decimal, short so that a line reads as one sentence.
inline std::string N(std::uint64_t value) { return std::to_string(value); }
}  // namespace problem_text

// Every check reports the first few dozen problems and no more.
inline constexpr std::size_t kMaxProblems = 32;

// Collects problem lines, keeping the first kMaxProblems. A line is made only while there is
// room for it, so that a table broken in every slot costs no text past the cap.
class ProblemLines {
public:
  template <typename Line>
  void Add(Line line) {
    if (!Full()) lines_.push_back(line());
  }
  void Append(std::vector<std::string> more) {
    for (std::string& line : more)
      if (!Full()) lines_.push_back(std::move(line));
  }
  bool Full() const { return lines_.size() >= kMaxProblems; }
  bool Empty() const { return lines_.empty(); }
  std::vector<std::string> Take() { return std::move(lines_); }

private:
  std::vector<std::string> lines_;
};

// Invariants 1, 2, 3 and the table extents of 6. The tables cannot be loaded unless this is
// empty; LoadArchive then checks 4, 5 and the member extents of 6.
std::vector<std::string> CheckHeader(const RPQHeader& header, std::uint64_t fileLength);

// Invariant 7 for a sound archive whose list file has ring index listIndex.
std::vector<std::string> CheckUpdatable(const RPQHeader& header, std::span<const RPQHashEntry> hashTable,
                                        std::span<const RPQBlockEntry> blockRing, std::uint32_t listIndex);

// The head and both tables of an archive file, as loaded.
struct LoadedArchive {
  RPQHeader header;
  std::vector<RPQHashEntry> hashTable;   // hashTableSize slots
  std::vector<RPQBlockEntry> blockRing;  // hashTableSize ring positions, those not in use zero
};

// Reads bytes.size() bytes of the file from position; false when it cannot.
using ReadRange = std::function<bool(std::uint32_t position, std::span<std::uint8_t> bytes)>;

// Reads the 48-byte head of a file of fileLength bytes through read and checks it as
// LoadArchive does before it reads a table: the preamble, then CheckHeader. The header, or
// nothing with problems holding the lines found (none when the read failed).
std::optional<RPQHeader> LoadHeader(std::uint64_t fileLength, const ReadRange& read, std::vector<std::string>& problems);

// Loads the head and the tables of a file of fileLength bytes through read, each byte once,
// checking invariants 1 to 6 before anything is used: the archive, or nothing with problems
// holding the lines found (none when a read failed). Costs the tables' memory (the block
// ring only once the hash table has passed) and, with problem lines past the cap never
// made, time in their size.
std::optional<LoadedArchive> LoadArchive(std::uint64_t fileLength, const ReadRange& read,
                                         std::vector<std::string>& problems);

// Every invariant of a whole archive file (7 only for ArchiveUse::Updating), including the
// preamble and the 48-byte head.
std::vector<std::string> CheckArchive(std::span<const std::uint8_t> file, ArchiveUse use = ArchiveUse::Reading);

// The same for the file at path (a Windows-style or host path), reading only its head and each
// of its tables once; a file that cannot be read gives one line saying so. The tables of a
// sound archive go to *tables when given, so that a check of the member data needs no other read.
std::vector<std::string> CheckArchiveFile(const std::string& path, ArchiveUse use = ArchiveUse::Reading,
                                          LoadedArchive* tables = nullptr);

}  // namespace pellorin
