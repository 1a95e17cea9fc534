#pragma once
// What the journal fuzz target and its seeds share: the archive that the journals are laid
// beside.
#include "ArchiveFuzzSupport.h"

namespace pellorin::fuzz {

// Twelve members in 32 slots, the list file last.
inline std::vector<std::uint8_t> JournalFuzzArchive() {
  const std::optional<ArchiveImage> image = BuildArchive(SeedPlans()[2]);
  if (!image) __builtin_trap();
  return image->Bytes();
}

}  // namespace pellorin::fuzz
