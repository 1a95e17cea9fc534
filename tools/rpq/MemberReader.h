#pragma once
// The members of an open archive read by their block entries, so that a member that no list
// file names can be read too: its stored bytes as they are and its content, into buffers
// used again for the next member.
#include <cstdint>
#include <span>
#include <string_view>

#include "ArchiveReader.h"
#include "archive/GrowingBuffer.h"
#include "archive/MemberDataCheck.h"

namespace pellorin::rpq {

struct MemberData {
  std::span<const std::uint8_t> stored;   // as the archive stores them
  std::span<const std::uint8_t> content;  // decompressed when the member is compressed
};

class MemberReader {
public:
  explicit MemberReader(ArchiveReader& reader) : reader_(reader) {}

  // block is one of the archive's entries, shown is how messages name the member. Both
  // spans stay valid until the next Read. Throws Failure naming the member when its bytes
  // cannot be read or, compressed, do not decompress to exactly its fileSize.
  MemberData Read(const RPQBlockEntry& block, std::string_view shown);

private:
  ArchiveReader& reader_;
  GrowingBuffer stored_;
  CompressedBytesCheck plain_;
};

}  // namespace pellorin::rpq
