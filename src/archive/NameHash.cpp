#include "archive/NameHash.h"

namespace pellorin {

void BuildCryptTable(CryptTable& table) {
  std::uint32_t seed = 0x00100001;
  for (std::uint32_t column = 0; column < 256; ++column) {
    for (std::uint32_t row = 0; row < 5; ++row) {
      seed = (seed * 125 + 3) % 0x2AAAAB;
      std::uint32_t high = seed & 0xFFFF;
      seed = (seed * 125 + 3) % 0x2AAAAB;
      std::uint32_t low = seed & 0xFFFF;
      table[row * 256 + column] = (high << 16) | low;
    }
  }
}

std::uint32_t HashName(const CryptTable& table, std::string_view name, std::uint32_t kind) {
  std::uint32_t h = 0x7FED7FED;
  std::uint32_t s = 0xEEEEEEEE;
  const std::uint32_t row = (kind % 5) * 256;
  for (char ch : name) {
    if (ch == '\0') break;
    auto byte = static_cast<std::uint8_t>(ch);
    if (byte >= 0x61 && byte <= 0x7A) byte = static_cast<std::uint8_t>(byte - 0x20);
    // A byte of 0x80-0xFF takes part as the signed value byte - 256. The table is read as a
    // ring of 1280 values, index (kind * 256 + value) modulo 1280: kinds 1 and 2 then read
    // column byte of rows 0 and 1, and kind 0 reads column byte of row 4, never outside.
    const std::int32_t value = byte >= 0x80 ? std::int32_t{byte} - 256 : std::int32_t{byte};
    std::int32_t index = static_cast<std::int32_t>(row) + value;
    if (index < 0) index += static_cast<std::int32_t>(kCryptTableSize);
    h = table[static_cast<std::size_t>(index)] ^ (h + s);
    s = s * 33 + h + static_cast<std::uint32_t>(value) + 3;
  }
  return h;
}

NameHashes HashNameAll(const CryptTable& table, std::string_view name) {
  return {HashName(table, name, 0), HashName(table, name, 1), HashName(table, name, 2)};
}

}  // namespace pellorin
