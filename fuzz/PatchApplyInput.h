#pragma once
// The input of PatchApplyFuzz and its seeds: a patch index and a pool of bytes from which
// every patch data file of the package is made.
//
//   u32 indexLength | indexLength bytes: the patch index file | rest: the pool
//
// Each step that an entry or the package header names gets the pool as its data file,
// except steps whose minor has bit 6 set (0x40), whose data file is missing. The archive the
// package is applied to is fixed: version (1, 2), 16 hash slots, four members.
#include <cstdint>
#include <vector>

#include "archive/ArchiveBuilder.h"
#include "archive/LittleEndian.h"

namespace pellorin::fuzz {

inline constexpr std::uint32_t kMissingStepBit = 0x40;

inline ArchivePlan SmallArchive() {
  auto member = [](const char* name, std::size_t size, std::uint32_t minor) {
    ArchiveMember m;
    m.name = name;
    for (std::size_t i = 0; i < size; ++i) m.content.push_back(static_cast<std::uint8_t>(i * 31 + size));
    m.compressed = true;
    m.versionMajor = 1;
    m.versionMinor = minor;
    return m;
  };
  ArchivePlan plan;
  plan.members = {member("a.txt", 40, 1), member("b.bin", 300, 2), member("Data\\c.dat", 5, 1),
                  member("newer.dat", 12, 9)};
  plan.hashTableSize = 16;
  plan.versionMajor = 1;
  plan.versionMinor = 2;
  return plan;
}

inline std::vector<std::uint8_t> JoinInput(const std::vector<std::uint8_t>& index, const std::vector<std::uint8_t>& pool) {
  std::vector<std::uint8_t> input(4);
  StoreLE32(input, 0, static_cast<std::uint32_t>(index.size()));
  input.insert(input.end(), index.begin(), index.end());
  input.insert(input.end(), pool.begin(), pool.end());
  return input;
}

}  // namespace pellorin::fuzz
