// Applying patch packages, in two measures taken in one run:
//  - choosing steps must not cost steps x entries: a package of 20,000 entries in 10,000 steps
//    against one of 10,000 entries in 5,000 steps (target: at most 2.3), the two applied in
//    turn and compared by their medians, so that the ratio holds from run to run;
//  - a package of 256 MiB in 4,096 members, compressed as rpq pack makes them, a quarter of
//    them replacing the archive's own in place, against the least that a crash-safe update of
//    the same bytes does on the same disk: reading the same data files, writing the journal's
//    bytes and syncing once, writing the archive's bytes in the same sizes and order and
//    syncing once, plus `lzop -9` of the archive's list text as the package leaves it (target:
//    at most 1.5); the apply's parts, each timed alone: compressing the list text as Commit
//    does, loading every entry's stored bytes from its data file, and the rest; what share of the apply checking its entries takes
//    (every one decompressed, timed on its own); and the peak memory of the application
//    against the largest data file + the index + the archive's tables + 64 MiB.
// The step measure runs in a memory file system (/dev/shm where there is one), so that what
// it compares is the application's own work and not the disk's; the 256 MiB measure runs in
// the system's temporary folder ($TMPDIR), on the disk. Everything is removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "AlternatingTimer.h"
#include "ArchiveBenchSupport.h"
#include "BenchProcess.h"
#include "PatchBenchSupport.h"
#include "archive/MemberDataCheck.h"
#include "archive/RPQ.h"
#include "archive/RollbackJournal.h"
#include "patch/EntryCheck.h"
#include "patch/PatchPackage.h"
#include "platform/FileStream.h"
#include "support/FileAccess.h"
#include "support/FileLifecycle.h"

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

// Every fourth member of the package replaces one of the archive's in place: the archive's
// member is stored as it is, with room for the largest stream of 64 KiB.
constexpr std::uint32_t kReplacedEvery = 4;

std::vector<pellorin::ArchiveMember> ReplacedMembers() {
  std::vector<pellorin::ArchiveMember> members;
  const auto room = static_cast<std::size_t>(pellorin::TLzo::WorstCaseSize(kBigMemberSize));
  for (std::uint32_t i = 0; i < kBigMembers; i += kReplacedEvery) {
    pellorin::ArchiveMember member;
    member.name = pellorin::bench::MemberName(i);
    member.content = pellorin::bench::Content(room, ~i);
    member.versionMajor = 1;
    members.push_back(std::move(member));
  }
  return members;
}

struct BigFixture {
  BenchDir dir;
  Kit kit{dir / "k", 8192, ReplacedMembers()};
  std::string scratch = dir / "scratch.rpq";
  std::string scratchJournal = dir / "scratch.rpq.journal";
  std::uint64_t largestDataFile = 0;
  std::uint64_t indexSize = 0;
  std::uint64_t journalBytes = 0;              // what the application's journal holds at its largest
  std::map<std::string, std::uint32_t> inPlace;  // the replaced members' offsets
  std::uint32_t appendAt = 0;                  // where the list file's data starts: new data goes there
  std::uint64_t commitBytes = 0;               // what Commit writes behind the data, about
  std::string listText = dir / "listfile.txt";   // the list text once the package is applied
  std::uint32_t listLength = 0;
  BigFixture() {
    pellorin::bench::WriteBigPackage(kit);
    for (std::uint32_t step = 1; step <= kBigSteps; ++step) {
      largestDataFile = std::max(largestDataFile, pellorin::PatchDataSize(kit.PatchDir() + pellorin::PatchDataFileName(step)));
    }
    indexSize = std::filesystem::file_size(kit.PatchDir() + "items.rpq");
    kit.Reset();
    {
      pellorin::RPQ archive;
      if (archive.Open(kit.ArchivePath()) != pellorin::RPQ_OK) throw std::runtime_error("cannot open the archive");
      for (std::uint32_t i = 0; i < kBigMembers; i += kReplacedEvery) {
        const std::string name = pellorin::bench::MemberName(i);
        inPlace[name] = archive.FindBlock(name)->fileOffset;
      }
      appendAt = archive.FindBlock(pellorin::kListFileName)->fileOffset;
    }
    pellorin::TakeLargestJournalLength();
    if (!kit.Apply()) throw std::runtime_error("the package was refused");
    journalBytes = pellorin::TakeLargestJournalLength();
    SaveListText();
    // The list text of every name, compressed or not, is small beside the tables.
    commitBytes = kit.TablesSize() + std::uint64_t{kBigMembers} * 16;
    // The package is on the disk before either side reads it, not being written back meanwhile.
    ::sync();
  }

  void SaveListText() {
    pellorin::RPQ archive;
    if (archive.Open(kit.ArchivePath()) != pellorin::RPQ_OK) throw std::runtime_error("cannot open the archive");
    listLength = archive.FindBlock(pellorin::kListFileName)->fileSize;
    std::vector<std::uint8_t> text(std::size_t{listLength} + 16);
    if (archive.ReadFile(pellorin::kListFileName, text.data()) != static_cast<std::int32_t>(listLength))
      throw std::runtime_error("cannot read the list text");
    std::ofstream(listText, std::ios::binary).write(reinterpret_cast<const char*>(text.data()), listLength);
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

// A data file read whole in one read, and an entry's stored bytes in it.
pellorin::HeldBytes LoadWhole(std::uint32_t step) {
  pellorin::TFileStream stream(big->kit.PatchDir() + pellorin::PatchDataFileName(step), pellorin::fmOpenRead);
  return pellorin::HeldBytes::Read(stream, stream.Size());
}
std::optional<std::span<const std::uint8_t>> StoredIn(const pellorin::HeldBytes& data, const pellorin::PatchEntry& entry) {
  if (!pellorin::EntryFits(entry, data.Size())) return std::nullopt;
  return data.Bytes().subspan(entry.dataOffset, entry.storedSize);
}

bool WriteAll(pellorin::FileHandle file, std::uint32_t position, std::span<const std::uint8_t> bytes) {
  return pellorin::FileSeekTo(file, static_cast<std::int32_t>(position), pellorin::FILE_BEGIN) == position &&
         pellorin::FileWriteCount(file, bytes.data(), static_cast<std::uint32_t>(bytes.size())) == bytes.size();
}

// The least a crash-safe update of the same bytes does: the journal's bytes written and
// synced once, then each data file read whole and each member's bytes written in one write,
// in the same order and at the same places, Commit's bytes behind them, one sync.
bool ReadWriteSameBytes(const pellorin::PatchIndex& index) {
  const pellorin::FileHandle journal = pellorin::FileCreateNew(big->scratchJournal);
  if (journal == pellorin::INVALID_HANDLE_VALUE) return false;
  const std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
  bool written = true;
  for (std::uint64_t done = 0; written && done < big->journalBytes; done += chunk.size()) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), big->journalBytes - done));
    written = WriteAll(journal, static_cast<std::uint32_t>(done), std::span(chunk).first(n));
  }
  written = written && pellorin::FileSync(journal);
  pellorin::FileCloseHandle(journal);

  const pellorin::FileHandle out =
      pellorin::FileOpenRW(big->scratch.c_str(), pellorin::FILE_MODE_READ_WRITE_SHARED, pellorin::FILE_ATTRIBUTE_NORMAL);
  if (out == pellorin::INVALID_HANDLE_VALUE) return false;
  std::uint32_t appendAt = big->appendAt;
  for (std::uint32_t step = 1; step <= kBigSteps; ++step) {
    const pellorin::HeldBytes data = LoadWhole(step);
    for (const pellorin::PatchEntry& entry : index.Entries()) {
      if (entry.versionMinor != step) continue;
      const auto stored = StoredIn(data, entry);
      const auto replaced = big->inPlace.find(std::string(entry.name));
      const std::uint32_t at = replaced != big->inPlace.end() ? replaced->second : appendAt;
      if (replaced == big->inPlace.end()) appendAt += entry.storedSize;
      written = written && stored && WriteAll(out, at, *stored);
    }
  }
  const std::vector<std::uint8_t> commit(big->commitBytes);
  written = written && WriteAll(out, appendAt, commit) && WriteAll(out, 0, std::span(commit).first(pellorin::kHeaderSize)) &&
            pellorin::FileSync(out);
  pellorin::FileCloseHandle(out);
  return pellorin::FileRemove(big->scratchJournal) && written;
}

// What checking the entries costs, timed alone: each data file loaded untimed, then its
// step's entries checked as the apply checks them (StepDataCheck, its workers beside the
// caller), and once more one after another on one thread, the decompression's whole work.
struct CheckTimes {
  double asApplied = 0;
  double oneThread = 0;
};
CheckTimes TimeCheck(const pellorin::PatchIndex& index) {
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); };
  pellorin::StepDataCheck stepCheck;
  pellorin::CompressedBytesCheck oneCheck;
  CheckTimes times;
  for (std::uint32_t step = 1; step <= kBigSteps; ++step) {
    const pellorin::HeldBytes data = LoadWhole(step);
    std::vector<pellorin::StepDataCheck::Entry> entries;
    for (const pellorin::PatchEntry& entry : index.Entries()) {
      const auto stored = StoredIn(data, entry);
      if (entry.versionMinor == step && stored) entries.push_back({entry.fileSize, *stored});
    }
    auto start = Clock::now();
    stepCheck.Start(entries);
    const bool sound = stepCheck.Wait() == pellorin::StepDataCheck::Verdict::Sound;
    times.asApplied += since(start);
    start = Clock::now();
    for (const auto& entry : entries) {
      if (!oneCheck.Problem(entry.stored, entry.fileSize).empty() || !sound)
        throw std::runtime_error("an entry of the package is not sound");
    }
    times.oneThread += since(start);
  }
  return times;
}

// The apply's parts, each timed alone: the list text compressed as Commit compresses it, and
// every entry's stored bytes loaded as the apply loads them (PatchData, an entry at a time).
struct PartTimes {
  double listCompression = 0;
  double load = 0;
};
PartTimes TimeParts(const pellorin::PatchIndex& index) {
  using Clock = std::chrono::steady_clock;
  PartTimes times;
  std::ifstream in(big->listText, std::ios::binary);
  std::vector<std::uint8_t> text(std::size_t{big->listLength} + 16);
  in.read(reinterpret_cast<char*>(text.data()), big->listLength);
  pellorin::TLzo packer(pellorin::LzoWorkMemory::Own);
  auto start = Clock::now();
  if (packer.Compress(text.data(), big->listLength) == nullptr) throw std::runtime_error("cannot compress");
  times.listCompression = std::chrono::duration<double>(Clock::now() - start).count();
  start = Clock::now();
  for (std::uint32_t step = 1; step <= kBigSteps; ++step) {
    pellorin::PatchData data(big->kit.PatchDir() + pellorin::PatchDataFileName(step));
    for (const pellorin::PatchEntry& entry : index.Entries()) {
      if (entry.versionMinor == step && !data.Read(entry)) throw std::runtime_error("an entry cannot be read");
    }
  }
  times.load = std::chrono::duration<double>(Clock::now() - start).count();
  return times;
}

double applySeconds = 0;
double rawSeconds = 0;
double lzopSeconds = 0;
PartTimes partTimes;
CheckTimes checkTimes;
int bigRuns = 0;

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
    big->kit.Reset();
    std::filesystem::copy_file(big->kit.ArchivePath(), big->scratch, std::filesystem::copy_options::overwrite_existing);
    const auto rawStart = Clock::now();
    if (!ReadWriteSameBytes(*index)) state.SkipWithError("a write failed");
    rawSeconds += std::chrono::duration<double>(Clock::now() - rawStart).count();
    const double lzop = pellorin::bench::RunChild({"lzop", "-9", "-c", big->listText}).seconds;
    rawSeconds += lzop;
    lzopSeconds += lzop;
    const PartTimes parts = TimeParts(*index);
    partTimes.listCompression += parts.listCompression;
    partTimes.load += parts.load;
    const CheckTimes times = TimeCheck(*index);
    checkTimes.asApplied += times.asApplied;
    checkTimes.oneThread += times.oneThread;
    ++bigRuns;
    ::malloc_trim(0);  // what the fixture freed is not counted in the application's peak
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
    std::printf("apply 256 MiB in 4,096 members, 1,024 in place / read, write the journal's and the archive's bytes, "
                "one sync each, plus lzop -9 of the list text: %.3f (target <= 1.5)\n",
                applySeconds / rawSeconds);
  if (applySeconds > 0 && bigRuns > 0)
    std::printf("the apply's parts, timed alone: list compression %.1f ms (lzop -9 of the same %u bytes: %.1f ms), "
                "load %.0f ms, the rest %.0f ms, of %.0f ms an apply; the floor %.0f ms\n",
                1000 * partTimes.listCompression / bigRuns, big->listLength, 1000 * lzopSeconds / bigRuns,
                1000 * partTimes.load / bigRuns,
                1000 * (applySeconds - partTimes.listCompression - partTimes.load) / bigRuns,
                1000 * applySeconds / bigRuns, 1000 * rawSeconds / bigRuns);
  if (applySeconds > 0 && bigRuns > 0)
    std::printf("checking its entries, timed alone, against that apply: %.1f%% (%.0f ms on the check's threads, "
                "%.0f ms on one thread, of %.0f ms an apply)\n",
                100 * checkTimes.asApplied / applySeconds, 1000 * checkTimes.asApplied / bigRuns,
                1000 * checkTimes.oneThread / bigRuns, 1000 * applySeconds / bigRuns);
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
