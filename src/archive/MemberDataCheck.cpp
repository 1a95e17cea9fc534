/*
 * Reads members' bytes back from an archive whose tables are already loaded, and reports blocks
 * that cannot be read or do not decompress to their stated size. CheckMemberData walks the block
 * ring and hands the blocks worth reading to Decode, which passes compressed bytes on to
 * CompressedBytesCheck. The buffers are reused from member to member, so a decoded pointer is good
 * only until the next Decode.
 */
#include "archive/MemberDataCheck.h"

#include <new>

#include "archive/HashChains.h"
#include "archive/NameHash.h"
#include "archive/ReadAt.h"
#include "support/UniqueFile.h"

namespace pellorin {
namespace {

using problem_text::N;

// The member's plain bytes (in one of the buffers), or the problem with them.
struct Decoded {
  const std::uint8_t* plain = nullptr;
  std::string problem;
};

Decoded Decode(FileHandle file, CompressedBytesCheck& check, GrowingBuffer& storedRoom, std::uint32_t index,
               const RPQBlockEntry& b) {
  const std::string block = "block " + N(index);
  Decoded result;
  try {
    // One byte more, so that an empty member has a place to go.
    std::uint8_t* stored = storedRoom.Room(std::size_t{b.storedSize} + 1);
    if (!ReadAt(file, b.fileOffset, {stored, b.storedSize})) {
      result.problem = "the data of " + block + " cannot be read";
      return result;
    }
    if (!b.IsCompressed()) {
      result.plain = stored;
      return result;
    }
    if (std::string problem = check.Problem({stored, b.storedSize}, b.fileSize); !problem.empty()) {
      result.problem = "the data of " + block + " " + problem;
    }
    result.plain = check.Plain();
  } catch (const std::bad_alloc&) {
    result.problem = "the data of " + block + " is too large to check";
  }
  return result;
}

}  // namespace

std::string CompressedBytesCheck::Problem(std::span<const std::uint8_t> stored, std::uint32_t fileSize) {
  plain_ = nullptr;
  lackedMemory_ = false;
  std::uint8_t* plain = nullptr;
  try {
    // One byte more, so that an empty member has a place to go.
    plain = room_.Room(std::size_t{fileSize} + 1);
  } catch (const std::bad_alloc&) {
    lackedMemory_ = true;
    return "is too large to check";
  }
  if (!lzo_.Decompress(stored.data(), static_cast<std::uint32_t>(stored.size()), plain, fileSize))
    return "is not one LZO1X stream of at most its fileSize " + N(fileSize) + " bytes";
  // The limit given to Decompress bounds a stream that is too long; this catches one that is too
  // short, such as 90 bytes against a fileSize of 100.
  if (lzo_.PlainSize() != fileSize)
    return "decompresses to " + N(lzo_.PlainSize()) + " bytes, not its fileSize " + N(fileSize);
  // Set only after both checks pass, so a failed call leaves it null.
  plain_ = plain;
  return {};
}

std::vector<std::string> CheckMemberData(const std::string& path, const LoadedArchive& tables) {
  ProblemLines problems;
  const RPQHeader& h = tables.header;
  const UniqueFile file(FileOpenRW(path.c_str(), FILE_MODE_READ_SHARED, FILE_ATTRIBUTE_NORMAL));
  if (!file.Valid()) return {"cannot open " + path};

  CryptTable crypt;
  BuildCryptTable(crypt);
  // Negative when the table holds no list file; then only compressed members are read.
  const std::int32_t listSlot = FindSlot(tables.hashTable, HashNameAll(crypt, kListFileName));
  CompressedBytesCheck check;
  GrowingBuffer stored;
  for (std::uint32_t i = 0; i < h.blockCount && !problems.Full(); ++i) {
    // The ring wraps at the table size: with blockRingStart 6 and 8 slots, i = 3 gives 9 % 8 = 1.
    // The 64-bit sum cannot overflow before the remainder is taken.
    const auto index = static_cast<std::uint32_t>((std::uint64_t{h.blockRingStart} + i) % h.hashTableSize);
    const RPQBlockEntry& b = tables.blockRing[index];
    const bool isList = listSlot >= 0 && static_cast<std::uint32_t>(
                                             tables.hashTable[static_cast<std::size_t>(listSlot)].blockIndex) == index;
    // Only the list text's bytes matter beyond decompression; other stored members need no read.
    if (!b.IsCompressed() && !isList) continue;
    const Decoded decoded = Decode(file.Get(), check, stored, index, b);
    if (!decoded.problem.empty()) {
      problems.Add([&] { return decoded.problem; });
      continue;
    }
    // For an uncompressed block, Decode read storedSize bytes, whatever fileSize says.
    const std::uint32_t length = b.IsCompressed() ? b.fileSize : b.storedSize;
    // Zero length is tested first, since length - 1 would wrap and index far past the buffer.
    if (isList && (length == 0 || decoded.plain[length - 1] != 0)) {
      problems.Add([&] { return "the list text (block " + N(index) + ") does not end in its NUL"; });
    }
  }
  return problems.Take();
}

}  // namespace pellorin
