// Applying patch packages, in two measures taken in one run:
//  - choosing steps must not cost steps x entries: a package of 20,000 entries in 10,000 steps
//    against one of 10,000 entries in 5,000 steps (target: at most 2.3), the two applied in
//    turn and compared by their medians, so that the ratio holds from run to run;
//  - a package of 256 MiB in 4,096 members against reading the same data files and writing
//    the same byte ranges, in the same sizes and order, write-through, to a scratch file
//    (target: at most 1.5), and the peak memory of the application against the largest data
//    file + the index + the archive's tables + 64 MiB.
// The step measure runs in a memory file system (/dev/shm where there is one), so that what
// it compares is the application's own work and not the disk's latency for 30,000 small
// write-through writes; the 256 MiB measure runs in the system's temporary folder ($TMPDIR),
// on the disk. Everything is removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "AlternatingTimer.h"
#include "ArchiveBenchSupport.h"
#include "PatchBenchSupport.h"
#include "patch/PatchPackage.h"
#include "support/FileAccess.h"

namespace {

using pellorin::bench::BenchDir;
using pellorin::bench::Kit;
using pellorin::bench::kBigMemberSize;
using pellorin::bench::kBigMembers;
using pellorin::bench::kBigSteps;
using pellorin::bench::WritePackage;

// A fresh folder in memory (the temporary folder where there is no /dev/shm).
class MemoryDir {
public:
  MemoryDir() {
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "pellorin-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~MemoryDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  MemoryDir(const MemoryDir&) = delete;
  MemoryDir& operator=(const MemoryDir&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// --- steps x entries ---------------------------------------------------------------------

struct StepsCase {
  std::uint32_t entries, steps;
};
constexpr StepsCase kSmallSteps{10000, 5000};
constexpr StepsCase kLargeSteps{20000, 10000};

constexpr int kStepRounds = 15;

// Both packages applied in turn, the one leading and then the other, each from the archive's
// first state; the ratio of the medians.
double StepChoiceRatio() {
  MemoryDir dir;
  const Kit smallKit(dir / "small", 32768);
  const Kit largeKit(dir / "large", 32768);
  WritePackage(smallKit, kSmallSteps.entries, kSmallSteps.steps, 32);
  WritePackage(largeKit, kLargeSteps.entries, kLargeSteps.steps, 32);
  const auto apply = [](const Kit& kit) {
    kit.Reset();
    return pellorin::bench::Seconds([&kit] {
      if (!kit.Apply()) throw std::runtime_error("the package was refused");
    });
  };
  const pellorin::bench::Alternated timed = pellorin::bench::AlternateMedians(
      kStepRounds, [&] { return apply(largeKit); }, [&] { return apply(smallKit); });
  return timed.a / timed.b;
}

// --- 256 MiB in 4,096 members --------------------------------------------------------------

struct BigFixture {
  BenchDir dir;
  Kit kit{dir / "k", 8192};
  std::string scratch = dir / "scratch.bin";
  std::uint64_t largestDataFile = 0;
  std::uint64_t indexSize = 0;
  BigFixture() {
    WritePackage(kit, kBigMembers, kBigSteps, kBigMemberSize);
    for (std::uint32_t step = 1; step <= kBigSteps; ++step) {
      largestDataFile = std::max(largestDataFile, pellorin::PatchDataSize(kit.PatchDir() + pellorin::PatchDataFileName(step)));
    }
    indexSize = std::filesystem::file_size(kit.PatchDir() + "items.rpq");
    // The package is on the disk before either side reads it, not being written back meanwhile.
    ::sync();
  }
};
BigFixture* big = nullptr;
std::uint64_t applyPeakBytes = 0;

// Peak resident memory since the last ResetPeak (VmHWM), in bytes.
std::uint64_t PeakResident() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// What the application cannot avoid: each data file read whole, each member's bytes written
// in one write-through write, in the same order, to a file that grows as the archive does.
bool ReadWriteSameBytes(const pellorin::PatchIndex& index) {
  std::ofstream(big->scratch, std::ios::binary | std::ios::trunc).write("RPQ", 3);
  const pellorin::FileHandle out = pellorin::FileOpenRW(big->scratch.c_str(), pellorin::FILE_MODE_READ_WRITE_SHARED,
                                                        pellorin::FILE_FLAG_WRITE_THROUGH | pellorin::FILE_ATTRIBUTE_NORMAL);
  if (out == pellorin::INVALID_HANDLE_VALUE) return false;
  bool written = pellorin::FileSeekTo(out, 0, pellorin::FILE_END) != pellorin::INVALID_SET_FILE_POINTER;
  for (std::uint32_t step = 1; step <= kBigSteps; ++step) {
    const pellorin::FileContents data = pellorin::LoadPatchData(big->kit.PatchDir() + pellorin::PatchDataFileName(step));
    for (const pellorin::PatchEntry& entry : index.Entries()) {
      if (entry.versionMinor != step) continue;
      const auto stored = pellorin::StoredBytes(data, entry);
      written = written && stored && pellorin::FileWriteCount(out, stored->data(), entry.storedSize) == entry.storedSize;
    }
  }
  pellorin::FileCloseHandle(out);
  return written;
}

double applySeconds = 0;
double rawSeconds = 0;

// Both sides in turn within each iteration, so that both see the same state of a shared disk.
void BM_ApplyBigPackage(benchmark::State& state) {
  const auto index = pellorin::PatchIndex::Load(big->kit.PatchDir() + "items.rpq");
  if (!index) {
    state.SkipWithError("cannot load the index");
    return;
  }
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    state.PauseTiming();
    const auto rawStart = Clock::now();
    if (!ReadWriteSameBytes(*index)) state.SkipWithError("a write failed");
    rawSeconds += std::chrono::duration<double>(Clock::now() - rawStart).count();
    big->kit.Reset();
    ResetPeak();
    state.ResumeTiming();
    const auto applyStart = Clock::now();
    if (!big->kit.Apply()) state.SkipWithError("the package was refused");
    applySeconds += std::chrono::duration<double>(Clock::now() - applyStart).count();
    state.PauseTiming();
    applyPeakBytes = std::max(applyPeakBytes, PeakResident());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBigMembers * kBigMemberSize));
}
BENCHMARK(BM_ApplyBigPackage)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  BigFixture fixture;
  big = &fixture;
  pellorin::bench::KeepingReporter reporter;
  if (!pellorin::bench::RunAll(argc, argv, reporter)) return 1;

  std::printf("apply 20,000 entries in 10,000 steps / 10,000 in 5,000 (medians of %d alternating runs): %.3f "
              "(target <= 2.3)\n",
              kStepRounds, StepChoiceRatio());
  if (applySeconds > 0 && rawSeconds > 0)
    std::printf("apply 256 MiB in 4,096 members / read and write the same bytes: %.3f (target <= 1.5)\n",
                applySeconds / rawSeconds);
  if (applyPeakBytes > 0) {
    const std::uint64_t budget = fixture.largestDataFile + fixture.indexSize + fixture.kit.TablesSize() + (64u << 20);
    std::printf("peak memory while applying: %.1f MiB (limit %.1f MiB: largest data file %.1f + index %.1f + tables %.1f + 64)\n",
                static_cast<double>(applyPeakBytes) / (1 << 20), static_cast<double>(budget) / (1 << 20),
                static_cast<double>(fixture.largestDataFile) / (1 << 20),
                static_cast<double>(fixture.indexSize) / (1 << 20),
                static_cast<double>(fixture.kit.TablesSize()) / (1 << 20));
  }
  return 0;
}
