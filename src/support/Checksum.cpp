#include "support/Checksum.h"

#include <lzoconf.h>

namespace pellorin {

std::uint32_t Crc32(std::uint32_t seed, std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(lzo_crc32(seed, bytes.data(), static_cast<lzo_uint>(bytes.size())));
}

}  // namespace pellorin
