// What the rollback journal costs the patch application, on the 256 MiB package of the patch
// application benchmark (4,096 new members of 64 KiB in 16 steps), in the system's temporary
// folder ($TMPDIR), on the disk. Each iteration applies it to a fresh archive twice, with the
// journal and without it (switched off for this measure only), taking turns at going first:
//  - time with the journal / time without, the medians of the iterations, since a disk that
//    other programs share makes single runs stray (target: at most 1.10);
//  - the journal's largest size, the extra disk it takes while the update runs, against what
//    it may take: the bytes overwritten in place (here only the 40-byte header, as the package
//    only adds; the journal's head holds it as found, its stamp record as stamped) + the old
//    tables + the list file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include "ArchiveBenchSupport.h"
#include "PatchBenchSupport.h"
#include "archive/JournalFormat.h"
#include "archive/RPQ.h"
#include "archive/RollbackJournal.h"

namespace {

using namespace pellorin;
using Clock = std::chrono::steady_clock;

struct Fixture {
  bench::BenchDir dir;
  bench::Kit kit{dir / "k", 8192};
  Fixture() {
    bench::WritePackage(kit, bench::kBigMembers, bench::kBigSteps, bench::kBigMemberSize);
    // The package is on the disk before either side reads it, not being written back meanwhile.
    ::sync();
  }
};
Fixture* fixture = nullptr;

std::vector<double> withSeconds;
std::vector<double> withoutSeconds;
std::uint64_t journalPeak = 0;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double TimedApply(benchmark::State& state, bool journal) {
  fixture->kit.Reset();
  const auto start = Clock::now();
  if (!fixture->kit.Apply(journal)) state.SkipWithError("the package was refused");
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ApplyWithAndWithoutJournal(benchmark::State& state) {
  bool journalFirst = true;
  for (auto _ : state) {
    TakeLargestJournalLength();
    if (journalFirst) {
      withSeconds.push_back(TimedApply(state, true));
      withoutSeconds.push_back(TimedApply(state, false));
    } else {
      withoutSeconds.push_back(TimedApply(state, false));
      withSeconds.push_back(TimedApply(state, true));
    }
    journalPeak = std::max(journalPeak, TakeLargestJournalLength());
    journalFirst = !journalFirst;
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(bench::kBigMembers * bench::kBigMemberSize));
}
BENCHMARK(BM_ApplyWithAndWithoutJournal)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The old tables and the list file of the archive as it is before the package.
struct OldArchive {
  std::uint64_t tables = 0;
  std::uint64_t listFile = 0;
};
OldArchive MeasureOldArchive() {
  fixture->kit.Reset();
  RPQ archive;
  OldArchive old;
  if (archive.Open(fixture->kit.ArchivePath()) != RPQ_OK) return old;
  const RPQHeader& header = *archive.Header();
  old.tables = std::uint64_t{header.blockCount} * kBlockEntrySize + std::uint64_t{header.hashTableSize} * kHashEntrySize;
  old.listFile = archive.FindBlock(kListFileName)->storedSize;
  return old;
}

}  // namespace

int main(int argc, char** argv) {
  Fixture fix;
  fixture = &fix;
  const OldArchive old = MeasureOldArchive();
  bench::KeepingReporter reporter;
  if (!bench::RunAll(argc, argv, reporter)) return 1;

  if (!withSeconds.empty() && !withoutSeconds.empty())
    std::printf("apply 256 MiB in 4,096 members with the journal / without (medians of %zu): %.3f (target <= 1.10)\n",
                withSeconds.size(), Median(withSeconds) / Median(withoutSeconds));
  if (journalPeak > 0) {
    const std::uint64_t inPlace = kHeaderSize;
    const std::uint64_t bound = inPlace + old.tables + old.listFile;
    // The journal's own head and each record's position, length and check come on top: the
    // record of the list file and the tables, and the stamp record.
    const std::uint64_t framing = kJournalHeadSize + 2 * (kRecordStartSize + kRecordCheckSize);
    std::printf("journal's peak extra disk: %llu bytes (bound %llu: overwritten in place %llu + old tables %llu + "
                "list file %llu; its own framing %llu bytes on top), %.4f of the bound\n",
                static_cast<unsigned long long>(journalPeak), static_cast<unsigned long long>(bound),
                static_cast<unsigned long long>(inPlace), static_cast<unsigned long long>(old.tables),
                static_cast<unsigned long long>(old.listFile), static_cast<unsigned long long>(framing),
                static_cast<double>(journalPeak) / static_cast<double>(bound));
  }
  return 0;
}
