// rpq verify's check on an archive at the realistic scale (ScaleScenario.h; --full for about
// 1 GB) against decompressing every compressed member with the raw LZO decompressor in the
// same process (target: at most 1.2), each side's median over alternating runs.
#include <lzo1x.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AlternatingTimer.h"
#include "ArchiveBenchSupport.h"
#include "BenchProcess.h"
#include "ScaleScenario.h"
#include "archive/MemberDataCheck.h"
#include "archive/RPQVerify.h"
#include "archive/ReadAt.h"
#include "support/UniqueFile.h"

namespace {

using namespace pellorin::bench;

constexpr int kRounds = 7;

double Verify(const std::string& path) {
  return Seconds([&] {
    pellorin::LoadedArchive tables;
    if (!pellorin::CheckArchiveFile(path, pellorin::ArchiveUse::Updating, &tables).empty() ||
        !pellorin::CheckMemberData(path, tables).empty())
      throw std::runtime_error("the archive is not sound");
  });
}

// The floor: each compressed member read and decompressed once, the tables already known.
double RawDecompression(const std::string& path, const pellorin::LoadedArchive& tables) {
  return Seconds([&] {
    const pellorin::UniqueFile file(
        pellorin::FileOpenRW(path.c_str(), pellorin::FILE_MODE_READ_SHARED, pellorin::FILE_ATTRIBUTE_NORMAL));
    std::vector<std::uint8_t> stored;
    std::vector<std::uint8_t> plain;
    for (const pellorin::RPQBlockEntry& b : tables.blockRing) {
      if (!b.IsCompressed()) continue;
      stored.resize(std::max<std::size_t>(stored.size(), b.storedSize));
      plain.resize(std::max<std::size_t>(plain.size(), b.fileSize));
      lzo_uint produced = b.fileSize;
      if (!pellorin::ReadAt(file.Get(), b.fileOffset, {stored.data(), b.storedSize}) ||
          lzo1x_decompress_safe(stored.data(), b.storedSize, plain.data(), &produced, nullptr) != LZO_E_OK)
        throw std::runtime_error("a member does not decompress");
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  const ScaleSize size = TakeFullFlag(argc, argv) ? kFullScale : kSmallScale;
  BenchDir dir;
  WriteArchiveTree(dir / "tree", size);
  const std::string archive = dir / "big.rpq";
  RunChild({PELLORIN_RPQ, "create", archive, "-C", dir / "tree", "."});
  pellorin::LoadedArchive tables;
  if (!pellorin::CheckArchiveFile(archive, pellorin::ArchiveUse::Updating, &tables).empty()) return 1;
  if (lzo_init() != LZO_E_OK) return 1;
  const Alternated timed = AlternateMedians(
      kRounds, [&] { return Verify(archive); }, [&] { return RawDecompression(archive, tables); });
  std::printf("verify / raw decompression of the same members, %u members, %.1f MiB: %.3f (target <= 1.2); "
              "%.3f s against %.3f s\n",
              size.members, static_cast<double>(std::filesystem::file_size(archive)) / (1 << 20), timed.a / timed.b,
              timed.a, timed.b);
  return 0;
}
