/*
 * Pins the byte layout of the header, the table entries and the preamble, and the arithmetic of a
 * block table that wraps round its ring. Encoded bytes are compared with literal values as well as
 * decoded again, since a round trip alone would still pass if both directions made the same
 * mistake.
 */
#include "archive/RPQFormat.h"

#include <gtest/gtest.h>

#include "ArchiveTestUtil.h"

namespace pellorin {
namespace {

using test::Bytes;

// Each field is written as distinct little-endian bytes at its own offset.
TEST(RPQFormat, HeaderFieldsSitAtTheirOffsets) {
  RPQHeader h;
  h.archiveSize = 0x01020304;
  h.versionMajor = 0x11121314;
  h.versionMinor = 0x21222324;
  h.reserved = 0x31323334;
  h.blockTableOffset = 0x41424344;
  h.blockCount = 0x51525354;
  h.blockRingStart = 0x61626364;
  h.blockRingNext = 0x71727374;
  h.hashTableOffset = 0x81828384;
  h.hashTableSize = 0x91929394;
  std::array<std::uint8_t, kHeaderSize> bytes{};
  EncodeHeader(h, bytes);
  // The high digit of each byte is the field's number and the low digit counts down from 4 as
  // offsets rise. For blockCount, field 5, 0x51525354 puts 0x54 at byte 20 and 0x51 at byte 23, so
  // a swapped field or byte order shows.
  for (std::size_t field = 0; field < 10; ++field) {
    const auto high = static_cast<std::uint8_t>(field * 0x10);
    EXPECT_EQ(bytes[field * 4 + 0], high + 4) << field;
    EXPECT_EQ(bytes[field * 4 + 3], high + 1) << field;
  }
  EXPECT_EQ(DecodeHeader(bytes), h);
}

TEST(RPQFormat, EntriesRoundTripFieldByField) {
  const RPQHashEntry hash{0xA1A2A3A4, 0xB1B2B3B4, 0xC1C2C3C4, 7, -1};
  std::array<std::uint8_t, kHashEntrySize> hb{};
  EncodeHashEntry(hash, hb);
  EXPECT_EQ(hb[0], 0xA4);
  EXPECT_EQ(hb[8], 0xC4);
  EXPECT_EQ(hb[12], 7);
  EXPECT_EQ(hb[16], 0xFF);
  EXPECT_EQ(hb[19], 0xFF);
  EXPECT_EQ(DecodeHashEntry(hb), hash);

  const RPQBlockEntry block{100, 20, 30, 0x80000001, 5, 3, 9};
  std::array<std::uint8_t, kBlockEntrySize> bb{};
  EncodeBlockEntry(block, bb);
  EXPECT_EQ(bb[0], 100);
  EXPECT_EQ(bb[4], 20);
  EXPECT_EQ(bb[8], 30);
  // 0x80000001 has only its lowest and highest bits set, so bytes 12 and 15 show that both ends of
  // the flags word survive.
  EXPECT_EQ(bb[12], 1);
  EXPECT_EQ(bb[15], 0x80);
  EXPECT_EQ(bb[16], 5);
  EXPECT_EQ(bb[20], 3);
  EXPECT_EQ(bb[24], 9);
  EXPECT_EQ(DecodeBlockEntry(bb), block);
}

TEST(RPQFormat, FreeSlotIsAllOnesAndPreambleSpellsRPQ) {
  std::array<std::uint8_t, kHashEntrySize> freeBytes{};
  EncodeHashEntry(kFreeHashEntry, freeBytes);
  for (std::uint8_t b : freeBytes) EXPECT_EQ(b, 0xFF);
  EXPECT_TRUE(kFreeHashEntry.IsFree());

  std::array<std::uint8_t, kPreambleSize> pre{};
  EncodePreamble(RPQPreamble{}, pre);
  EXPECT_EQ(pre, (std::array<std::uint8_t, 8>{0x52, 0x50, 0x51, 0x1A, 32, 0, 0, 0}));
  // The right magic is not enough: a second word of 40 instead of the default 32 makes the
  // preamble invalid.
  EXPECT_FALSE((RPQPreamble{kRPQMagic, 40}).Valid());
}

TEST(RPQFormat, BlockTableRunsWrapAtTheEndOfTheRing) {
  struct Case {
    std::uint32_t start, count, size;
    RingRun head, tail;
  };
  const Case cases[] = {
      {6, 4, 8, {6, 2}, {0, 2}},  // ring indices 6, 7, 0, 1
      {6, 2, 8, {6, 2}, {0, 0}},  // ends exactly at the ring's end
      {0, 7, 8, {0, 7}, {0, 0}}, {6, 0, 8, {6, 0}, {0, 0}}, {10, 9, 16, {10, 6}, {0, 3}},
  };
  // The head runs from start to the ring's end at most and the tail takes the rest from index 0.
  // For {10, 9, 16} the head is the 6 entries 10 to 15 and the tail the 3 entries 0 to 2.
  for (const Case& c : cases) {
    const RingRuns runs = BlockTableRuns(c.start, c.count, c.size);
    EXPECT_EQ(runs.head.first, c.head.first);
    EXPECT_EQ(runs.head.count, c.head.count);
    EXPECT_EQ(runs.tail.first, c.tail.first);
    EXPECT_EQ(runs.tail.count, c.tail.count);
  }
  EXPECT_TRUE(RingIndexInUse(1, 6, 4, 8));
  EXPECT_FALSE(RingIndexInUse(2, 6, 4, 8));
  EXPECT_FALSE(RingIndexInUse(5, 6, 4, 8));
  // An index past the ring is not in use, though wrapping 8 round a ring of 8 would give 0, which
  // is.
  EXPECT_FALSE(RingIndexInUse(8, 0, 7, 8));
}

}  // namespace
}  // namespace pellorin
