#pragma once
// The crypt table and the three name hashes through which members are found. Hash kind 0
// gives hashA (whose low bits are the home slot), kinds 1 and 2 give hashB and hashC.
#include <array>
#include <cstdint>
#include <string_view>

namespace pellorin {

inline constexpr std::size_t kCryptTableSize = 1280;  // 5 rows of 256
using CryptTable = std::array<std::uint32_t, kCryptTableSize>;

void BuildCryptTable(CryptTable& table);

// The hash of kind 0, 1 or 2 of a name. The name ends at its first NUL byte, if it has one.
// ASCII a-z count as A-Z; no other byte is folded.
std::uint32_t HashName(const CryptTable& table, std::string_view name, std::uint32_t kind);

struct NameHashes {
  std::uint32_t a;
  std::uint32_t b;
  std::uint32_t c;
  bool operator==(const NameHashes&) const = default;
};

NameHashes HashNameAll(const CryptTable& table, std::string_view name);

}  // namespace pellorin
