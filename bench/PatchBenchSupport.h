#pragma once
// What the patch application benchmarks share: a kit with one patch folder and the archive it
// patches, and the packages they apply, among them the 256 MiB one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ScaleScenario.h"
#include "archive/ArchiveBuilder.h"
#include "archive/RPQFormat.h"
#include "common/RecordingHost.h"
#include "patch/ApplyPatch.h"
#include "patch/PackageWriter.h"
#include "support/Lzo.h"

namespace pellorin::bench {

// A kit with one patch folder and an installation holding the archive it patches. The
// archive starts with the members given (none: its list file only); Reset puts that state
// back before each run.
class Kit {
public:
  Kit(const std::string& root, std::uint32_t hashTableSize, std::vector<ArchiveMember> members = {})
      : kitDir_(root + "/kit/"),
        installDir_(root + "/install/"),
        patchDir_(kitDir_ + "itemspatch/"),
        pristine_(root + "/pristine.rpq") {
    std::filesystem::create_directories(patchDir_);
    std::filesystem::create_directories(installDir_ + "sollowen/data");
    ArchivePlan plan;
    plan.hashTableSize = hashTableSize;
    plan.members = std::move(members);
    plan.versionMajor = 1;
    // Kept on the disk, not in memory, so that it does not count in the peak of an application.
    const auto image = BuildArchive(plan);
    if (!image || !image->WriteFile(pristine_)) throw std::runtime_error("cannot build the archive");
    hashTableSize_ = hashTableSize;
  }

  const std::string& PatchDir() const { return patchDir_; }
  std::string ArchivePath() const { return installDir_ + "sollowen/data/items.rpq"; }
  std::uint64_t TablesSize() const { return std::uint64_t{hashTableSize_} * (kHashEntrySize + kBlockEntrySize); }

  void Reset() const {
    std::filesystem::copy_file(pristine_, ArchivePath(), std::filesystem::copy_options::overwrite_existing);
  }

  // Applies the package, with the journal unless told otherwise; false when the application
  // refused it.
  bool Apply(bool keepJournal = true) const {
    RecordingHost host;
    host.keepsJournals = keepJournal;
    host.kitDir = kitDir_;
    host.installDir = installDir_;
    ApplyArchivePatch(host, "itemspatch");
    return !host.abort;
  }

private:
  std::string kitDir_, installDir_, patchDir_, pristine_;
  std::uint32_t hashTableSize_ = 0;
};

inline std::vector<std::uint8_t> Content(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

inline std::string MemberName(std::uint32_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "member%06u.dat", i);
  return name;
}

// entries members of memberSize bytes, spread evenly over steps minors 1..steps: new ones,
// or replacements of those of the archive that have the same names.
inline void WritePackage(const Kit& kit, std::uint32_t entries, std::uint32_t steps, std::size_t memberSize) {
  PackageWriter writer(kit.PatchDir(), 1, steps);
  const std::uint32_t perStep = entries / steps;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::string name = MemberName(i);
    const std::vector<std::uint8_t> stored = Content(memberSize, i);
    writer.Add({name, stored, 0, static_cast<std::uint32_t>(memberSize), 1, 1 + i / perStep});
  }
  writer.Finish("items.rpq");
}

// The 256 MiB package: 4,096 members of 64 KiB in 16 steps.
inline constexpr std::uint32_t kBigMembers = 4096;
inline constexpr std::uint32_t kBigSteps = 16;
inline constexpr std::size_t kBigMemberSize = 64 * 1024;

// The 256 MiB package as rpq pack makes one: every entry compressed (a replacement must be),
// its plain bytes game-like (ScaleScenario.h: two in three text, the rest noise). The members
// take their bytes from kBigContents distinct contents, each compressed once, so that making
// the package takes seconds rather than minutes; applying it reads, checks and writes every
// entry all the same.
inline constexpr std::uint32_t kBigContents = 48;
inline void WriteBigPackage(const Kit& kit) {
  std::vector<std::vector<std::uint8_t>> streams;
  TLzo lzo;
  for (std::uint32_t c = 0; c < kBigContents; ++c) {
    const std::vector<std::uint8_t> plain = MemberContent(c, 1, kBigMemberSize);
    const std::uint8_t* packed = lzo.Compress(plain.data(), static_cast<std::uint32_t>(plain.size()));
    if (packed == nullptr) throw std::runtime_error("cannot compress a member");
    streams.emplace_back(packed, packed + lzo.CompressedSize());
  }
  PackageWriter writer(kit.PatchDir(), 1, kBigSteps);
  const std::uint32_t perStep = kBigMembers / kBigSteps;
  for (std::uint32_t i = 0; i < kBigMembers; ++i) {
    const std::string name = MemberName(i);
    writer.Add({name, streams[i % kBigContents], kBlockCompressed, static_cast<std::uint32_t>(kBigMemberSize), 1,
                1 + i / perStep});
  }
  writer.Finish("items.rpq");
}

}  // namespace pellorin::bench
