// The CRC-32 of the journal against the one of the LZO library it replaces, whose values
// journals on the disk already carry.
#include <gtest/gtest.h>

#include <lzoconf.h>

#include <cstdint>
#include <vector>

#include "support/Checksum.h"

namespace pellorin {
namespace {

TEST(Crc32, EqualsLzosOnEveryLengthAndSplitAndTheStandardCheckValue) {
  const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(0, check), 0xCBF43926u);
  std::vector<std::uint8_t> bytes(100);
  std::uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  for (const std::uint32_t seed : {0u, 0xDEADBEEFu}) {
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
      const std::span<const std::uint8_t> some(bytes.data(), length);
      const auto expected = static_cast<std::uint32_t>(lzo_crc32(seed, some.data(), static_cast<lzo_uint>(length)));
      EXPECT_EQ(Crc32(seed, some), expected) << length;
      const std::size_t half = length / 3;
      EXPECT_EQ(Crc32(Crc32(seed, some.first(half)), some.subspan(half)), expected) << length;
    }
  }
}

}  // namespace
}  // namespace pellorin
