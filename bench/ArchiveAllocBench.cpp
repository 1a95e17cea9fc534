// Claiming hash slots for N and then 2N new names whose home slots collide often, in a table
// of 2^17 slots. Slots are never freed, so the claim keeps a cursor on the first free slot
// instead of scanning from slot 0: 2N claims should cost about twice N claims. Prints
//   alloc ratio = time for 2N / time for N   (target: at most 2.3)
#include <cstdio>
#include <string>
#include <vector>

#include "ArchiveBenchSupport.h"
#include "archive/ArchiveBuilder.h"
#include "archive/NameHash.h"
#include "archive/RPQ.h"
#include "common/RPQTestAccess.h"

namespace pellorin {
namespace {

constexpr std::uint32_t kSlots = 1u << 17;
constexpr std::uint32_t kN = 20000;
// Homes fall in the first quarter of the table, so most new names find their home taken.
constexpr std::uint32_t kHomeRange = kSlots / 4;

struct Fixture {
  bench::BenchDir dir;
  std::string path = dir / "alloc.rpq";
  std::vector<std::string> names;

  Fixture() {
    ArchivePlan plan;
    plan.hashTableSize = kSlots;
    std::optional<ArchiveImage> image = BuildArchive(plan);
    if (!image || !image->WriteFile(path)) std::abort();
    CryptTable crypt;
    BuildCryptTable(crypt);
    for (std::uint32_t i = 0; names.size() < 2 * kN; ++i) {
      std::string name = "data\\new\\member" + std::to_string(i) + ".dat";
      if ((HashName(crypt, name, 0) & (kSlots - 1)) < kHomeRange) names.push_back(std::move(name));
    }
  }
};

Fixture& F() {
  static Fixture fixture;
  return fixture;
}

void BM_AllocHashSlot(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  RPQ rpq;
  for (auto _ : state) {
    state.PauseTiming();
    if (rpq.Open(F().path) != RPQ_OK) std::abort();
    state.ResumeTiming();
    for (std::size_t i = 0; i < count; ++i) {
      RPQHashEntry* entry = nullptr;
      std::uint32_t slot = 0;
      if (RPQTestAccess::AllocHashSlot(rpq, F().names[i], entry, slot) != RPQ_OK) std::abort();
      entry->blockIndex = 0;  // as AddFile does: the slot is taken from now on
    }
    state.PauseTiming();
    rpq.Close();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_AllocHashSlot)->Arg(kN)->Arg(2 * kN)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellorin

int main(int argc, char** argv) {
  pellorin::F();
  pellorin::bench::KeepingReporter reporter;
  if (!pellorin::bench::RunAll(argc, argv, reporter)) return 1;
  const double n = reporter.Ns("BM_AllocHashSlot/20000");
  const double twoN = reporter.Ns("BM_AllocHashSlot/40000");
  std::printf("\nalloc ratio, 2N = 40000 against N = 20000 claims in 2^17 slots: %.3f (target <= 2.3)\n",
              n > 0 ? twoN / n : 0.0);
  return 0;
}
