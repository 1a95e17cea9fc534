/*
 * Checks the LZO wrapper by compressing generated bytes, decompressing them and comparing, and by
 * feeding it padded, cut and garbage streams. Compress returns a pointer into a buffer that the
 * object keeps and enlarges when the worst case for the input does not fit, so a helper copies
 * each stream out before the object is used again. The object also records a plain and a
 * compressed size, and the tests pin down which of them a failed call changes.
 */
#include "support/Lzo.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace pellorin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Of every 251 bytes the first 128 cycle through seven letters and the other 123 are random, so
// the input has both parts that compress and parts that do not. The fixed seed makes equal lengths
// give equal bytes.
Bytes Pattern(std::size_t n) {
  Bytes b(n);
  std::mt19937 rng(7);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i % 251 < 128 ? 'a' + i % 7 : rng());
  return b;
}

Bytes Compressed(TLzo& lzo, const Bytes& plain) {
  const std::uint8_t* out = lzo.Compress(plain.data(), static_cast<std::uint32_t>(plain.size()));
  EXPECT_NE(out, nullptr);
  return Bytes(out, out + lzo.CompressedSize());
}

TEST(Lzo, StartsWithSixtyFourKiBAndEmptyCounts) {
  TLzo lzo;
  EXPECT_EQ(lzo.OutCapacity(), 65536u);
  EXPECT_EQ(lzo.PlainSize(), 0u);
  EXPECT_EQ(lzo.CompressedSize(), 0u);
}

// A null source is accepted when the length is 0, and the stream is still not empty.
TEST(Lzo, ZeroBytesCompressToTheEndMarker) {
  TLzo lzo;
  const std::uint8_t* out = lzo.Compress(nullptr, 0);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(lzo.CompressedSize(), 3u);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x11, 0x00, 0x00}));
}

TEST(Lzo, RoundTripsAndRecordsSizes) {
  // The last two sizes need more than the starting 65536 bytes of output buffer, so the round trip
  // also covers a buffer that has grown.
  for (std::size_t n : {1u, 100u, 65536u, 1u << 20}) {
    TLzo lzo;
    Bytes plain = Pattern(n);
    Bytes stream = Compressed(lzo, plain);
    Bytes back(n);
    ASSERT_TRUE(lzo.Decompress(stream.data(), static_cast<std::uint32_t>(stream.size()), back.data(),
                               static_cast<std::uint32_t>(n)));
    EXPECT_EQ(back, plain) << n;
    EXPECT_EQ(lzo.PlainSize(), n);
    EXPECT_EQ(lzo.CompressedSize(), stream.size());
  }
}

// The buffer follows the larger of the assumed bound (n + n/64 + 19) and liblzo2's documented
// worst case for LZO1X (n + n/16 + 64 + 3), so it keeps 65536 bytes up to the largest input
// whose documented bound fits, and grows one byte past it.
TEST(Lzo, GrowsOnlyWhenTheWorstCaseDoesNotFit) {
  // The search ends at 61618, as 61618 + 3851 + 67 is exactly 65536; one byte more needs 65537.
  std::uint32_t largestFitting = 0;
  while (TLzo::WorstCaseSize(largestFitting + 1) <= 65536) ++largestFitting;
  EXPECT_EQ(TLzo::WorstCaseSize(largestFitting), largestFitting + largestFitting / 16 + 67);

  TLzo lzo;
  Bytes fits = Pattern(largestFitting);
  Compressed(lzo, fits);
  EXPECT_EQ(lzo.OutCapacity(), 65536u);

  Bytes grows = Pattern(largestFitting + 1);
  Compressed(lzo, grows);
  EXPECT_EQ(lzo.OutCapacity(), TLzo::WorstCaseSize(largestFitting + 1));
  EXPECT_GT(lzo.OutCapacity(), 65536u);

  Bytes big = Pattern(65536);
  Compressed(lzo, big);
  // 65536 / 16 gives the 4096.
  EXPECT_EQ(lzo.OutCapacity(), 65536u + 4096u + 67u);

  Compressed(lzo, Pattern(10));  // a small input reuses the large buffer
  EXPECT_EQ(lzo.OutCapacity(), 65536u + 4096u + 67u);
}

TEST(Lzo, IncompressibleInputFitsTheBuffer) {
  // Random bytes hardly compress, so the stream depends on the spare room in the bound: for 200000
  // bytes that is 200000 + 12500 + 67 = 212567.
  Bytes noise(200000);
  std::mt19937 rng(1);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  TLzo lzo;
  Bytes stream = Compressed(lzo, noise);
  EXPECT_LE(stream.size(), lzo.OutCapacity());
  Bytes back(noise.size());
  EXPECT_TRUE(lzo.Decompress(stream.data(), static_cast<std::uint32_t>(stream.size()), back.data(),
                             static_cast<std::uint32_t>(back.size())));
  EXPECT_EQ(back, noise);
}

TEST(Lzo, RejectsTrailingBytesButRecordsTheSourceLength) {
  TLzo lzo;
  Bytes plain = Pattern(1000);
  Bytes stream = Compressed(lzo, plain);
  Bytes back(1000);
  ASSERT_TRUE(lzo.Decompress(stream.data(), static_cast<std::uint32_t>(stream.size()), back.data(), 1000));
  // One byte after the end marker makes the call fail, although the stream before it is whole. The
  // compressed size still takes the length passed in, while the plain size keeps its last good
  // value.
  stream.push_back(0);
  EXPECT_FALSE(lzo.Decompress(stream.data(), static_cast<std::uint32_t>(stream.size()), back.data(), 1000));
  EXPECT_EQ(lzo.CompressedSize(), stream.size());
  EXPECT_EQ(lzo.PlainSize(), 1000u);  // from the earlier success
}

TEST(Lzo, NeverWritesPastTheDestinationCapacity) {
  TLzo lzo;
  Bytes plain = Pattern(5000);
  Bytes stream = Compressed(lzo, plain);
  // A fresh object has a plain size of 0, so the last check sees only what the failed call did.
  TLzo reader;
  // The 0xAB filling shows any write past the limit: with a capacity of 4999, index 4999 is the
  // first that must stay untouched.
  Bytes back(5000 + 64, 0xAB);
  EXPECT_FALSE(reader.Decompress(stream.data(), static_cast<std::uint32_t>(stream.size()), back.data(), 4999));
  for (std::size_t i = 4999; i < back.size(); ++i) ASSERT_EQ(back[i], 0xAB) << i;
  EXPECT_EQ(reader.PlainSize(), 0u);
}

TEST(Lzo, TruncatedAndGarbageStreamsFail) {
  TLzo lzo;
  Bytes stream = Compressed(lzo, Pattern(3000));
  Bytes back(3000);
  // The longest cut drops just the last byte, which leaves the end marker incomplete.
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, stream.size() / 2, stream.size() - 1})
    EXPECT_FALSE(lzo.Decompress(stream.data(), static_cast<std::uint32_t>(cut), back.data(), 3000)) << cut;
  Bytes garbage(64, 0xFF);
  EXPECT_FALSE(lzo.Decompress(garbage.data(), 64, back.data(), 3000));
}

TEST(Lzo, CompressedSizeFollowsTheLastCall) {
  TLzo lzo;
  Bytes stream = Compressed(lzo, Pattern(2000));
  Bytes back(2000);
  // The result is ignored, as only the recorded source length of 17 matters here.
  lzo.Decompress(stream.data(), 17, back.data(), 2000);
  EXPECT_EQ(lzo.CompressedSize(), 17u);
  // Compressing the same 2000 bytes again must bring back the size of the first stream.
  Compressed(lzo, Pattern(2000));
  EXPECT_EQ(lzo.CompressedSize(), stream.size());
}

}  // namespace
}  // namespace pellorin
