/*
 * Reads a member in two stages, stored bytes first and decompressed content second, each into its
 * own reused buffer.
 */
#include "MemberReader.h"

#include <new>

#include "Errors.h"

namespace pellorin::rpq {

MemberData MemberReader::Read(const RPQBlockEntry& block, std::string_view shown) {
  std::uint8_t* stored = nullptr;
  try {
    // One byte more, so that an empty member still has a place to be read to.
    stored = stored_.Room(std::size_t{block.storedSize} + 1);
  } catch (const std::bad_alloc&) {
    // A size that cannot be allocated becomes a Failure that names the member.
    throw Failure(reader_.Path(), "member " + std::string(shown) + " is too large to read");
  }
  if (!reader_.Archive().ReadStored(block, stored)) {
    throw Failure(reader_.Path(), "member " + std::string(shown) + " cannot be read whole");
  }
  const std::span<const std::uint8_t> bytes(stored, block.storedSize);
  // An uncompressed member's content is its stored bytes, so both spans show the same buffer.
  if (!block.IsCompressed()) return {bytes, bytes};
  if (const std::string problem = plain_.Problem(bytes, block.fileSize); !problem.empty()) {
    throw Failure(reader_.Path(), "member " + std::string(shown) + " " + problem);
  }
  return {bytes, {plain_.Plain(), block.fileSize}};
}

}  // namespace pellorin::rpq
