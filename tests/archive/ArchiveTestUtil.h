#pragma once
// Small helpers shared by the archive tests: byte strings, compressed forms, archives built
// into a temporary folder, and field access on whole archive files.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "archive/ArchiveBuilder.h"
#include "archive/LittleEndian.h"
#include "archive/RPQFormat.h"
#include "common/Compressed.h"
#include "common/TempDir.h"

namespace pellorin::test {

inline Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes Pattern(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>("abcdefgh  \r\n0123"[(x >> 16) & 15]);
  }
  return bytes;
}

inline ArchiveImage Build(const ArchivePlan& plan) {
  std::string error;
  std::optional<ArchiveImage> image = BuildArchive(plan, &error);
  EXPECT_TRUE(image.has_value()) << error;
  return image ? *image : ArchiveImage{};
}

// Builds the plan into dir/name and returns the path.
inline std::string BuildFile(const TempDir& dir, const ArchivePlan& plan, const std::string& name = "a.rpq") {
  const std::string path = dir / name;
  EXPECT_TRUE(Build(plan).WriteFile(path));
  return path;
}

inline std::uint32_t U32(const Bytes& file, std::size_t position) { return LoadLE32(file, position); }
// The file after its preamble: what an update under way leaves as it was, since it marks the
// preamble for its time (JournalFormat.h).
inline Bytes PastPreamble(const Bytes& file) {
  return file.size() < kPreambleSize ? Bytes() : Bytes(file.begin() + kPreambleSize, file.end());
}
inline void PutU32(Bytes& file, std::size_t position, std::uint32_t value) { StoreLE32(file, position, value); }

inline RPQHeader HeaderOf(const Bytes& file) {
  return DecodeHeader(std::span<const std::uint8_t>(file).subspan<kHeaderOffset, kHeaderSize>());
}

inline RPQHashEntry HashEntryOf(const Bytes& file, std::uint32_t slot) {
  const RPQHeader h = HeaderOf(file);
  return DecodeHashEntry(
      std::span<const std::uint8_t>(file).subspan(h.hashTableOffset + slot * kHashEntrySize).first<kHashEntrySize>());
}

// The i-th entry of the block table as stored in the file (i counts from the table's start).
inline RPQBlockEntry StoredBlockOf(const Bytes& file, std::uint32_t i) {
  const RPQHeader h = HeaderOf(file);
  return DecodeBlockEntry(
      std::span<const std::uint8_t>(file).subspan(h.blockTableOffset + i * kBlockEntrySize).first<kBlockEntrySize>());
}

inline ArchiveMember Member(std::string name, Bytes content, bool compressed = false, std::uint32_t major = 0,
                            std::uint32_t minor = 0) {
  ArchiveMember m;
  m.name = std::move(name);
  m.content = std::move(content);
  m.compressed = compressed;
  m.versionMajor = major;
  m.versionMinor = minor;
  return m;
}

}  // namespace pellorin::test

#include "archive/NameHash.h"

namespace pellorin::test {

inline const CryptTable& Crypt() {
  static const CryptTable table = [] {
    CryptTable t;
    BuildCryptTable(t);
    return t;
  }();
  return table;
}

inline std::uint32_t HomeSlot(std::string_view name, std::uint32_t tableSize) {
  return HashName(Crypt(), name, 0) & (tableSize - 1);
}

// The first name prefix + number whose home slot in a table of tableSize is home, skipping
// the n first such names.
inline std::string NameWithHome(std::uint32_t home, std::uint32_t tableSize, const std::string& prefix = "m",
                                int skip = 0) {
  for (int i = 0;; ++i) {
    std::string name = prefix + std::to_string(i) + ".dat";
    if (HomeSlot(name, tableSize) == home && skip-- == 0) return name;
  }
}

}  // namespace pellorin::test
