#pragma once
// CRC-32 (the polynomial of zip and PNG) over byte spans, chained: Crc32(Crc32(s, a), b)
// equals Crc32(s, a followed by b).
#include <cstdint>
#include <span>

namespace pellorin {

std::uint32_t Crc32(std::uint32_t seed, std::span<const std::uint8_t> bytes);

}  // namespace pellorin
