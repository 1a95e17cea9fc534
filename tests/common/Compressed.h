#pragma once
// Bytes compressed as archives and packages store them: one LZO1X stream.
#include <gtest/gtest.h>

#include "common/TempDir.h"
#include "support/Lzo.h"

namespace pellorin::test {

inline Bytes Compressed(const Bytes& plain) {
  TLzo lzo;
  const std::uint8_t* packed = lzo.Compress(plain.data(), static_cast<std::uint32_t>(plain.size()));
  EXPECT_NE(packed, nullptr);
  return Bytes(packed, packed + lzo.CompressedSize());
}

}  // namespace pellorin::test
