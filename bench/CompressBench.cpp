// rpq create and rpq pack at the realistic scale (ScaleScenario.h; --full for about 1 GB),
// with one job per core against one job, each side's median over alternating runs:
//  - throughput at the cores' jobs / at one job (target: at least 0.7 x the cores, up to 8);
//  - peak memory of create against the largest member x the jobs + the tables + 64 MiB;
//  - throughput at one job against lzop -9 on the same bytes (target: at least 0.95).
#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "AlternatingTimer.h"
#include "ArchiveBenchSupport.h"
#include "BenchProcess.h"
#include "ScaleScenario.h"
#include "archive/RPQFormat.h"

namespace {

using namespace pellorin::bench;

constexpr int kRounds = 3;

std::string Jobs(unsigned jobs) { return std::to_string(jobs); }

// Every member's bytes in one file, for lzop to compress the same bytes.
void WriteConcatenation(const std::string& path, const ScaleSize& size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::uint32_t i = 0; i < size.members; ++i) {
    const std::vector<std::uint8_t> bytes = MemberContent(i, 0);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const ScaleSize size = TakeFullFlag(argc, argv) ? kFullScale : kSmallScale;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  BenchDir dir;
  const std::uint64_t treeBytes = WriteArchiveTree(dir / "tree", size);
  const std::uint64_t kitBytes = WriteKitSteps(dir / "kit", size);
  WriteConcatenation(dir / "all.bin", size);
  std::printf("scenario: %u members, %.1f MiB; kit of %u steps, %u replaced and %u added, %.1f MiB; %u cores\n",
              size.members, static_cast<double>(treeBytes) / (1 << 20), kKitSteps, size.replaced, size.added,
              static_cast<double>(kitBytes) / (1 << 20), cores);

  std::uint64_t createPeak = 0;
  const auto create = [&](unsigned jobs) {
    const ChildRun run =
        RunChild({PELLORIN_RPQ, "create", dir / "out.rpq", "-C", dir / "tree", "--jobs", Jobs(jobs), "."});
    if (jobs == cores) createPeak = std::max(createPeak, run.peakBytes);
    return run.seconds;
  };
  const auto pack = [&](unsigned jobs) {
    return RunChild({PELLORIN_RPQ, "pack", dir / "out/itemspatch", "--target", "items.rpq", "--version", "1.3",
                     "--step", "1=" + (dir / "kit/step1"), "--step", "2=" + (dir / "kit/step2"), "--step",
                     "3=" + (dir / "kit/step3"), "--jobs", Jobs(jobs)})
        .seconds;
  };
  const Alternated created = AlternateMedians(
      kRounds, [&] { return create(1); }, [&] { return create(cores); });
  const Alternated packed = AlternateMedians(
      kRounds, [&] { return pack(1); }, [&] { return pack(cores); });
  const Alternated lzop = AlternateMedians(
      kRounds, [&] { return create(1); },
      [&] {
        return RunChild({"lzop", "-9", "-c", dir / "all.bin"}).seconds;
      });

  const double target = 0.7 * std::min(cores, 8u);
  std::printf("create, --jobs %u / --jobs 1 throughput: %.2f (target >= %.1f); %.1f s against %.1f s\n", cores,
              created.a / created.b, target, created.b, created.a);
  std::printf("pack, --jobs %u / --jobs 1 throughput: %.2f (target >= %.1f); %.1f s against %.1f s\n", cores,
              packed.a / packed.b, target, packed.b, packed.a);
  std::printf("create --jobs 1 / lzop -9 throughput on the same bytes: %.2f (target >= 0.95); %.1f s against %.1f s\n",
              lzop.b / lzop.a, lzop.a, lzop.b);

  const std::uint64_t slots = std::bit_ceil(std::max<std::uint64_t>(256, 2 * (std::uint64_t{size.members} + 2)));
  const std::uint64_t tables = slots * (pellorin::kHashEntrySize + pellorin::kBlockEntrySize);
  const std::uint64_t largest = MemberSize(999);
  const std::uint64_t budget = largest * cores + tables + (64u << 20);
  std::printf("create peak memory at --jobs %u: %.1f MiB (limit %.1f MiB: largest member %.1f x %u + tables %.1f + 64; "
              "input %.1f MiB)\n",
              cores, static_cast<double>(createPeak) / (1 << 20), static_cast<double>(budget) / (1 << 20),
              static_cast<double>(largest) / (1 << 20), cores, static_cast<double>(tables) / (1 << 20),
              static_cast<double>(treeBytes) / (1 << 20));
  return 0;
}
