// Applying patch packages, measures taken in one run:
//  - choosing steps must not cost steps x entries: a package of 20,000 entries in 10,000 steps
//    against one of 10,000 entries in 5,000 steps (target: at most 2.3), the two applied in
//    turn and compared by their medians, so that the ratio holds from run to run;
//  - two packages against the least that a crash-safe update of the same bytes does on the
//    same disk, the floor: reading the same data files, writing the journal's bytes and
//    syncing once, writing the archive's bytes in the same sizes and order and syncing once,
//    plus `lzop -9` of the archive's list text as the package leaves it (target: at most 1.5,
//    medians of runs that alternate which side leads). One is 256 MiB in 4,096 members,
//    compressed as rpq pack makes them, a quarter of them replacing the archive's own in
//    place; the other is the realistic scale (ScalePackage.h: --full for an archive of 60,000
//    members and a package of about 290 MB, else a twentieth of it). For
//    each: the apply's parts, each timed alone (compressing the list text as Commit does,
//    loading every entry's stored bytes from its data file, checking every entry: its share
//    of the apply), and the peak memory of the application against the largest data file +
//    the index + the archive's tables + 64 MiB.
// The step measure runs in a memory file system (/dev/shm where there is one), so that what
// it compares is the application's own work and not the disk's; the packages are applied in
// the system's temporary folder ($TMPDIR), on the disk (--full needs about 1.5 GB free there).
// Everything is removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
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
#include "ScalePackage.h"
#include "archive/MemberDataCheck.h"
#include "archive/RPQ.h"
#include "archive/RollbackJournal.h"
#include "patch/EntryCheck.h"
#include "patch/PatchPackage.h"
#include "platform/FileStream.h"
#include "support/FileAccess.h"
#include "support/FileLifecycle.h"
#include "support/UniqueFile.h"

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

// --- a package against the least a crash-safe update of its bytes does --------------------

// A kit whose package was applied once, and what that application wrote, found from the
// archive before and after it: the floor repeats those writes.
struct ApplyCase {
  BenchDir dir;
  Kit kit;
  std::uint32_t steps;
  std::string scratch = dir / "scratch.rpq";
  std::string scratchJournal = dir / "scratch.rpq.journal";
  std::string listText = dir / "listfile.txt";  // the list text once the package is applied
  std::uint32_t listLength = 0;
  std::uint64_t packageBytes = 0;  // the data files' bytes together
  std::uint64_t largestDataFile = 0;
  std::uint64_t indexSize = 0;
  std::uint64_t journalBytes = 0;                             // what the application's journal holds at its largest
  std::size_t replaced = 0;                                   // the package's entries that replace a member
  std::map<std::string, std::uint32_t, std::less<>> inPlace;  // those replaced in place, by offset
  std::uint32_t appendAt = 0;                                 // where the list file's data starts: new data goes there
  std::uint64_t commitBytes = 0;  // what Commit writes behind the data: the packed list text, the tables

  template <class WritePackage>
  ApplyCase(std::uint32_t hashTableSize, std::vector<pellorin::ArchiveMember> members, std::uint32_t stepCount,
            const WritePackage& write)
      : kit(dir / "k", hashTableSize, std::move(members)), steps(stepCount) {
    write(kit);
    for (std::uint32_t step = 1; step <= steps; ++step) {
      const std::uint64_t size = pellorin::PatchDataSize(kit.PatchDir() + pellorin::PatchDataFileName(step));
      packageBytes += size;
      largestDataFile = std::max(largestDataFile, size);
    }
    indexSize = std::filesystem::file_size(kit.PatchDir() + "items.rpq");
    const auto index = pellorin::PatchIndex::Load(kit.PatchDir() + "items.rpq");
    if (!index) throw std::runtime_error("cannot load the index");
    kit.Reset();
    std::map<std::string, std::uint32_t, std::less<>> before;
    {
      pellorin::RPQ archive;
      if (archive.Open(kit.ArchivePath()) != pellorin::RPQ_OK) throw std::runtime_error("cannot open the archive");
      for (const pellorin::PatchEntry& entry : index->Entries()) {
        if (const pellorin::RPQBlockEntry* block = archive.FindBlock(entry.name))
          before.emplace(entry.name, block->fileOffset);
      }
      appendAt = archive.FindBlock(pellorin::kListFileName)->fileOffset;
    }
    replaced = before.size();
    pellorin::TakeLargestJournalLength();
    if (!kit.Apply()) throw std::runtime_error("the package was refused");
    journalBytes = pellorin::TakeLargestJournalLength();
    pellorin::RPQ archive;
    if (archive.Open(kit.ArchivePath()) != pellorin::RPQ_OK) throw std::runtime_error("cannot open the archive");
    for (const auto& [name, offset] : before) {
      if (archive.FindBlock(name)->fileOffset == offset) inPlace.emplace(name, offset);
    }
    SaveListText(archive);
    commitBytes = archive.FindBlock(pellorin::kListFileName)->storedSize + kit.TablesSize();
    // The package is on the disk before either side reads it, not being written back meanwhile.
    ::sync();
  }

  void SaveListText(pellorin::RPQ& archive) {
    listLength = archive.FindBlock(pellorin::kListFileName)->fileSize;
    std::vector<std::uint8_t> text(std::size_t{listLength} + 16);
    if (archive.ReadFile(pellorin::kListFileName, text.data()) != static_cast<std::int32_t>(listLength))
      throw std::runtime_error("cannot read the list text");
    std::ofstream(listText, std::ios::binary).write(reinterpret_cast<const char*>(text.data()), listLength);
  }
};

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
pellorin::HeldBytes LoadWhole(const ApplyCase& c, std::uint32_t step) {
  pellorin::TFileStream stream(c.kit.PatchDir() + pellorin::PatchDataFileName(step), pellorin::fmOpenRead);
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
bool ReadWriteSameBytes(const ApplyCase& c, const pellorin::PatchIndex& index) {
  bool written = true;
  {
    const pellorin::UniqueFile journal(pellorin::FileCreateNew(c.scratchJournal));
    if (!journal.Valid()) return false;
    const std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
    for (std::uint64_t done = 0; written && done < c.journalBytes; done += chunk.size()) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), c.journalBytes - done));
      written = WriteAll(journal.Get(), static_cast<std::uint32_t>(done), std::span(chunk).first(n));
    }
    written = written && pellorin::FileSync(journal.Get());
  }

  const pellorin::UniqueFile file(
      pellorin::FileOpenRW(c.scratch.c_str(), pellorin::FILE_MODE_READ_WRITE_SHARED, pellorin::FILE_ATTRIBUTE_NORMAL));
  if (!file.Valid()) return false;
  const pellorin::FileHandle out = file.Get();
  std::uint32_t appendAt = c.appendAt;
  for (std::uint32_t step = 1; step <= c.steps; ++step) {
    const pellorin::HeldBytes data = LoadWhole(c, step);
    for (const pellorin::PatchEntry& entry : index.Entries()) {
      if (entry.versionMinor != step) continue;
      const auto stored = StoredIn(data, entry);
      const auto replaced = c.inPlace.find(entry.name);
      const std::uint32_t at = replaced != c.inPlace.end() ? replaced->second : appendAt;
      if (replaced == c.inPlace.end()) appendAt += entry.storedSize;
      written = written && stored && WriteAll(out, at, *stored);
    }
  }
  const std::vector<std::uint8_t> commit(c.commitBytes);
  written = written && WriteAll(out, appendAt, commit) &&
            WriteAll(out, 0, std::span(commit).first(pellorin::kHeaderSize)) && pellorin::FileSync(out);
  return pellorin::FileRemove(c.scratchJournal) && written;
}

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The apply's parts, each timed alone: the list text compressed as Commit compresses it;
// every entry's stored bytes loaded as the apply loads them (PatchData, an entry at a time);
// and checking the entries, each data file loaded untimed, then its step's entries checked as
// the apply checks them (StepDataCheck, its workers beside the caller), and once more one
// after another on one thread, the decompression's whole work.
struct PartTimes {
  double listCompression = 0;
  double load = 0;
  double checkAsApplied = 0;
  double checkOneThread = 0;
};
PartTimes TimeParts(const ApplyCase& c, const pellorin::PatchIndex& index) {
  PartTimes times;
  std::ifstream in(c.listText, std::ios::binary);
  std::vector<std::uint8_t> text(std::size_t{c.listLength} + 16);
  in.read(reinterpret_cast<char*>(text.data()), c.listLength);
  pellorin::TLzo packer(pellorin::LzoWorkMemory::Own);
  auto start = Clock::now();
  if (packer.Compress(text.data(), c.listLength) == nullptr) throw std::runtime_error("cannot compress");
  times.listCompression = Since(start);
  start = Clock::now();
  for (std::uint32_t step = 1; step <= c.steps; ++step) {
    pellorin::PatchData data(c.kit.PatchDir() + pellorin::PatchDataFileName(step));
    for (const pellorin::PatchEntry& entry : index.Entries()) {
      if (entry.versionMinor == step && !data.Read(entry)) throw std::runtime_error("an entry cannot be read");
    }
  }
  times.load = Since(start);
  pellorin::StepDataCheck stepCheck;
  pellorin::CompressedBytesCheck oneCheck;
  for (std::uint32_t step = 1; step <= c.steps; ++step) {
    const pellorin::HeldBytes data = LoadWhole(c, step);
    std::vector<pellorin::StepDataCheck::Entry> entries;
    for (const pellorin::PatchEntry& entry : index.Entries()) {
      const auto stored = StoredIn(data, entry);
      if (entry.versionMinor == step && stored) entries.push_back({entry.fileSize, *stored});
    }
    start = Clock::now();
    stepCheck.Start(entries);
    const bool sound = stepCheck.Wait() == pellorin::StepDataCheck::Verdict::Sound;
    times.checkAsApplied += Since(start);
    start = Clock::now();
    for (const auto& entry : entries) {
      if (!oneCheck.Problem(entry.stored, entry.fileSize).empty() || !sound)
        throw std::runtime_error("an entry of the package is not sound");
    }
    times.checkOneThread += Since(start);
  }
  return times;
}

// Every run's figures, for their medians.
struct ApplyFigures {
  std::vector<double> apply, floor, lzop, listCompression, load, checkAsApplied, checkOneThread;
  std::uint64_t peakBytes = 0;
};

// Both sides in each iteration, from the same state of the disk, the one and then the other
// leading; then the parts, timed alone.
void MeasureApply(benchmark::State& state, const ApplyCase& c, ApplyFigures& figures) {
  const auto index = pellorin::PatchIndex::Load(c.kit.PatchDir() + "items.rpq");
  if (!index) {
    state.SkipWithError("cannot load the index");
    return;
  }
  const auto apply = [&] {
    ::malloc_trim(0);  // what the rest freed is not counted in the application's peak
    ResetPeak();
    state.ResumeTiming();
    const auto start = Clock::now();
    if (!c.kit.Apply()) state.SkipWithError("the package was refused");
    figures.apply.push_back(Since(start));
    state.PauseTiming();
    figures.peakBytes = std::max(figures.peakBytes, PeakResident());
  };
  const auto floor = [&] {
    const auto start = Clock::now();
    if (!ReadWriteSameBytes(c, *index)) state.SkipWithError("a write failed");
    const double lzop = pellorin::bench::RunChild({"lzop", "-9", "-c", c.listText}).seconds;
    figures.floor.push_back(Since(start));
    figures.lzop.push_back(lzop);
  };
  for (auto _ : state) {
    state.PauseTiming();
    c.kit.Reset();
    std::filesystem::copy_file(c.kit.ArchivePath(), c.scratch, std::filesystem::copy_options::overwrite_existing);
    ::sync();  // neither side's sync writes the copies back
    if (figures.apply.size() % 2 == 0) {
      floor();
      apply();
    } else {
      apply();
      floor();
    }
    const PartTimes parts = TimeParts(c, *index);
    figures.listCompression.push_back(parts.listCompression);
    figures.load.push_back(parts.load);
    figures.checkAsApplied.push_back(parts.checkAsApplied);
    figures.checkOneThread.push_back(parts.checkOneThread);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.packageBytes));
}

void PrintApply(const std::string& what, const ApplyCase& c, const ApplyFigures& f) {
  using pellorin::bench::Median;
  if (f.apply.empty()) return;
  const double apply = Median(f.apply), floor = Median(f.floor), check = Median(f.checkAsApplied);
  constexpr double kMiB = 1 << 20;
  std::printf("apply %s / floor (read the data files, write the journal's and the archive's bytes, one sync each, "
              "plus lzop -9 of the list text), medians of %zu alternating runs: %.3f (target <= 1.5)\n",
              what.c_str(), f.apply.size(), apply / floor);
  std::printf("  package %.1f MiB in %u steps, %zu replacements (%zu in place), journal %.1f MiB, list text %u bytes; "
              "apply %.0f ms, floor %.0f ms of which lzop -9 %.1f ms\n",
              static_cast<double>(c.packageBytes) / kMiB, c.steps, c.replaced, c.inPlace.size(),
              static_cast<double>(c.journalBytes) / kMiB, c.listLength, 1000 * apply, 1000 * floor,
              1000 * Median(f.lzop));
  std::printf("  the apply's parts, timed alone: list compression %.1f ms, load %.0f ms, check %.0f ms on its threads "
              "(%.1f%% of the apply; %.0f ms on one thread)\n",
              1000 * Median(f.listCompression), 1000 * Median(f.load), 1000 * check, 100 * check / apply,
              1000 * Median(f.checkOneThread));
  const std::uint64_t budget = c.largestDataFile + c.indexSize + c.kit.TablesSize() + (64u << 20);
  std::printf(
      "  peak memory while applying: %.1f MiB (limit %.1f MiB: largest data file %.1f + index %.1f + tables %.1f + 64)\n",
      static_cast<double>(f.peakBytes) / kMiB, static_cast<double>(budget) / kMiB,
      static_cast<double>(c.largestDataFile) / kMiB, static_cast<double>(c.indexSize) / kMiB,
      static_cast<double>(c.kit.TablesSize()) / kMiB);
}

// --- 256 MiB in 4,096 members, and the realistic scale ------------------------------------

// Every fourth member of the 256 MiB package replaces one of the archive's in place: the
// archive's member is stored as it is, with room for the largest stream of 64 KiB.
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

const ApplyCase* big = nullptr;
const ApplyCase* scale = nullptr;
ApplyFigures bigFigures, scaleFigures;

void BM_ApplyBigPackage(benchmark::State& state) { MeasureApply(state, *big, bigFigures); }
BENCHMARK(BM_ApplyBigPackage)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_ApplyScalePackage(benchmark::State& state) { MeasureApply(state, *scale, scaleFigures); }
BENCHMARK(BM_ApplyScalePackage)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const bool full = pellorin::bench::TakeFullFlag(argc, argv);
  const ApplyCase bigCase(8192, ReplacedMembers(), kBigSteps, pellorin::bench::WriteBigPackage);
  big = &bigCase;
  const pellorin::bench::ScaleSize size = pellorin::bench::ScalePackageSize(full);
  const pellorin::bench::ScaleStreams streams;
  const ApplyCase scaleCase(pellorin::bench::ScaleHashTableSize(size),
                            pellorin::bench::ScaleArchiveMembers(size, streams), pellorin::bench::kKitSteps,
                            [&](const Kit& kit) { pellorin::bench::WriteScalePackage(kit, size, streams); });
  scale = &scaleCase;
  pellorin::bench::KeepingReporter reporter;
  if (!pellorin::bench::RunAll(argc, argv, reporter)) return 1;

  std::printf("apply 20,000 entries in 10,000 steps / 10,000 in 5,000 (medians of %d alternating runs): %.3f "
              "(target <= 2.3)\n",
              kStepRounds, StepChoiceRatio());
  PrintApply("256 MiB (unpacked) in 4,096 members, 1,024 in place", bigCase, bigFigures);
  PrintApply(std::to_string(size.members) + " members, " + std::to_string(size.replaced) + " replaced and " +
                 std::to_string(size.added) + " added in 3 steps" + (full ? "" : " (a twentieth; --full for all)"),
             scaleCase, scaleFigures);
  return 0;
}
