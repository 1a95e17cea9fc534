#pragma once
// A value of the registry as Windows stores it, and the types of value the program knows.
#include <cstdint>
#include <vector>

namespace pellorin {

inline constexpr std::uint32_t REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4, REG_MULTI_SZ = 7;

struct RegistryValue {
  std::uint32_t type = 0;
  // The data as Windows stores it: text as UTF-16LE with its terminating NUL, numbers
  // little-endian.
  std::vector<std::uint8_t> data;
};

}  // namespace pellorin
