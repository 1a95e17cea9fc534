#pragma once
// A package at the realistic scale of an installation (ScaleScenario.h): an archive of
// 60,000 members and a three-step package of about 290 MB that replaces 10,000 of them and
// adds 5,000 (ScalePackageSize(true)), or a twentieth of it.
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "PatchBenchSupport.h"
#include "ScaleScenario.h"
#include "archive/ArchiveBuilder.h"
#include "archive/RPQFormat.h"
#include "patch/PackageWriter.h"
#include "support/Lzo.h"

namespace pellorin::bench {

inline ScaleSize ScalePackageSize(bool full) {
  return full ? ScaleSize{60000, 10000, 5000} : ScaleSize{3000, 500, 250};
}

// A power of two above the members, the added ones and the list file.
inline std::uint32_t ScaleHashTableSize(const ScaleSize& size) {
  std::uint32_t slots = 1;
  while (slots <= size.members + size.added + 1) slots *= 2;
  return slots;
}

// "data\d07\m000123.dat": member i as the archive and the package name it.
inline std::string ScaleMemberName(std::uint32_t i) {
  std::string name = MemberPath(i);
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

// The package's stored streams come from a few distinct contents, each compressed once, so
// that making the package takes seconds rather than minutes (LZO1X-999 packs this text at
// about 2.5 MB/s): kScaleContents of sizes log-uniform from 512 bytes to about 160 KiB, two
// in three text, and one of 4 MiB of noise for every 1,000th entry. Applying reads, checks and
// writes every entry all the same.
inline constexpr std::uint32_t kScaleContents = 64;

struct ScaleStream {
  std::vector<std::uint8_t> stored;
  std::uint32_t plainSize = 0;
};

class ScaleStreams {
public:
  ScaleStreams() {
    TLzo lzo;
    for (std::uint32_t c = 0; c <= kScaleContents; ++c) {
      std::mt19937 random(c * 2654435761u + 7);
      const std::size_t size =
          c == kScaleContents
              ? std::size_t{4} << 20
              : static_cast<std::size_t>(std::exp2(std::uniform_real_distribution<double>(9.0, 17.3)(random)));
      // The 4 MiB one is noise: MemberContent makes one member in three noise, by its number.
      const std::vector<std::uint8_t> plain = MemberContent(c == kScaleContents ? 2 : c, 1, size);
      const std::uint8_t* packed = lzo.Compress(plain.data(), static_cast<std::uint32_t>(plain.size()));
      if (packed == nullptr) throw std::runtime_error("cannot compress a member");
      streams_.push_back({{packed, packed + lzo.CompressedSize()}, static_cast<std::uint32_t>(size)});
    }
  }
  // The k-th entry of the package's stream.
  const ScaleStream& ForEntry(std::uint32_t k) const {
    return streams_[k % 1000 == 999 ? kScaleContents : k % kScaleContents];
  }

private:
  std::vector<ScaleStream> streams_;
};

// The k-th entry's member: the replaced ones spread over the archive, then the new ones.
inline std::uint32_t ScaleEntryMember(const ScaleSize& size, std::uint32_t k) {
  return k < size.replaced ? k * (size.members / size.replaced) : size.members + (k - size.replaced);
}

// The archive's members, stored as they are: a replaced member is as large as its
// replacement's plain bytes (a new version of the same file), so that the replacements that
// compress go in place and the others after the data. The members the package leaves alone
// hold 1 KiB each rather than their MemberSize: an apply never reads them, and the archive
// (about 330 MB at full scale rather than 1.1 GB) has three copies on the disk at a time.
inline constexpr std::size_t kUntouchedMemberSize = 1024;
inline std::vector<ArchiveMember> ScaleArchiveMembers(const ScaleSize& size, const ScaleStreams& streams) {
  std::vector<std::size_t> sizes(size.members, kUntouchedMemberSize);
  for (std::uint32_t k = 0; k < size.replaced; ++k) sizes[ScaleEntryMember(size, k)] = streams.ForEntry(k).plainSize;
  std::vector<ArchiveMember> members(size.members);
  for (std::uint32_t i = 0; i < size.members; ++i) {
    members[i].name = ScaleMemberName(i);
    members[i].content = Content(sizes[i], i);
    members[i].versionMajor = 1;
  }
  return members;
}

// The package: entry k goes into step 1 + k % 3, the replacements first, then the additions.
inline void WriteScalePackage(const Kit& kit, const ScaleSize& size, const ScaleStreams& streams) {
  PackageWriter writer(kit.PatchDir(), 1, kKitSteps);
  for (std::uint32_t k = 0; k < size.replaced + size.added; ++k) {
    const ScaleStream& stream = streams.ForEntry(k);
    const std::string name = ScaleMemberName(ScaleEntryMember(size, k));
    writer.Add({name, stream.stored, kBlockCompressed, stream.plainSize, 1, 1 + k % kKitSteps});
  }
  writer.Finish("items.rpq");
}

}  // namespace pellorin::bench
