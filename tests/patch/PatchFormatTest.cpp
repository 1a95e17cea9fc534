/*
 * Pins down the byte layout of the patch index: its header, the slot words after it, and the entry
 * records with their names. One test encodes structs with recognisable bytes, hands the result to
 * a shared offset check and decodes it again. The other covers the parts whose size varies.
 */
#include "patch/PatchFormat.h"

#include <gtest/gtest.h>

#include <array>

namespace pellorin {
namespace {

// Field k of a record holds 0xk1k2k3k4 (k counted from 1), so each must land, low byte first,
// at offset 4 * (k - 1).
void ExpectFieldsAtTheirOffsets(std::span<const std::uint8_t> bytes) {
  for (std::size_t field = 0; field < bytes.size() / 4; ++field) {
    // For the third field, high is 0x30: byte 8 must be 0x34 and byte 11 must be 0x31, the two
    // ends of 0x31323334.
    const auto high = static_cast<std::uint8_t>((field + 1) * 0x10);
    EXPECT_EQ(bytes[field * 4 + 0], high + 4) << field;
    EXPECT_EQ(bytes[field * 4 + 3], high + 1) << field;
  }
}

TEST(PatchFormat, HeaderAndEntryHeadFieldsSitAtTheirOffsets) {
  const PatchIndexHeader header{0x11121314, 0x21222324, 0x31323334, 0x41424344};
  std::array<std::uint8_t, kPatchIndexHeaderSize> hb{};
  EncodePatchIndexHeader(header, hb);
  ExpectFieldsAtTheirOffsets(hb);
  EXPECT_EQ(DecodePatchIndexHeader(hb), header);

  const PatchEntry entry{0x11121314, 0x21222324, 0x31323334, 0x41424344, 0x51525354, 0x61626364, 0x71727374};
  std::array<std::uint8_t, kPatchEntryHeadSize> eb{};
  EncodePatchEntryHead(entry, eb);
  ExpectFieldsAtTheirOffsets(eb);
  EXPECT_EQ(DecodePatchEntryHead(eb), entry);
}

TEST(PatchFormat, AnIndexHeadHasASlotWordPerEntryAndARecordItsNameFieldBehindItsHead) {
  const std::vector<std::uint8_t> head = EncodePatchIndexHead({1, 2, 0, 3});
  ASSERT_EQ(head.size(), kPatchIndexHeaderSize + 3 * 4);
  EXPECT_EQ(DecodePatchIndexHeader(std::span(head).first<kPatchIndexHeaderSize>()).entryCount, 3u);

  // The byte already there counts in the expected size, so replacing the contents instead of
  // appending would fail. It also moves nameLength from offset 24 to 25.
  std::vector<std::uint8_t> out{0xEE};
  PatchEntry entry;
  entry.nameLength = 3;
  AppendPatchEntry(entry, std::string_view("ab\0", 3), out);
  ASSERT_EQ(out.size(), 1 + kPatchEntryHeadSize + 3);
  EXPECT_EQ(out[1 + 24], 3);  // nameLength, as the record says it
  EXPECT_EQ(std::string(out.end() - 3, out.end()), std::string("ab\0", 3));
}

}  // namespace
}  // namespace pellorin
