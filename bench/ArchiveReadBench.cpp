// ReadFile of compressed members against the LZO1X decompressor on the same bytes, and a
// lookup in a table of 2^20 slots against one HashName call. Prints the ratios:
//   read speed ratio = decompressor time / ReadFile time   (target: at least 0.9)
//   lookup / HashName = ns per lookup / ns per HashName call (three hashes and a short walk)
#include <lzo/lzo1x.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveBenchSupport.h"
#include "archive/ArchiveBuilder.h"
#include "archive/RPQ.h"

namespace pellorin {
namespace {

constexpr std::uint32_t kLookupSlots = 1u << 20;
// Half as many names as slots, 524,288 in 1,048,576, so walks from a home slot stay short.
// BM_Lookup and BM_HashName also wrap their index at this count.
constexpr std::uint32_t kLookupMembers = kLookupSlots / 2;

// Text-like content: words from a small vocabulary, which compresses about as resource
// files do.
std::vector<std::uint8_t> Content(std::size_t size, std::uint32_t seed) {
  static const char* const words[] = {"sword ", "shield ", "potion ", "quiver ", "arrow ", "helm ", "0.25 ",
                                      "1024 ",  "red ",    "blue ",   "\r\n",    "level ", "item ", "map_"};
  // The seed fixes the content, so each run compresses the same bytes. With seed 1 the first x is
  // 1103527590: x >> 16 is 16838, and 16838 % 14 picks words[10], the line break; (x >> 8) % 5 is
  // 4, so no letter follows.
  std::vector<std::uint8_t> bytes;
  std::uint32_t x = seed;
  while (bytes.size() < size) {
    x = x * 1103515245u + 12345u;
    // The index uses the high bits, as the low bits of such a generator repeat after short
    // periods. Checking the size at each byte cuts the last word short, so the result has exactly
    // size bytes.
    for (const char* w = words[(x >> 16) % 14]; *w != '\0' && bytes.size() < size; ++w)
      bytes.push_back(static_cast<std::uint8_t>(*w));
    if ((x >> 8) % 5 == 0 && bytes.size() < size) bytes.push_back(static_cast<std::uint8_t>('A' + (x >> 24) % 26));
  }
  return bytes;
}

// The longest name, for i = 524287, has 26 characters and so fits a kStride slot with its
// terminator.
std::string LookupName(std::uint32_t i) { return "data\\lookup\\item" + std::to_string(i) + ".dat"; }

struct Fixture {
  // Declared before the two readers and so destroyed after them: the folder is removed once they
  // are gone.
  bench::BenchDir dir;
  RPQ reader;
  RPQ lookups;
  std::vector<std::uint8_t> stored1M, stored64K;
  // The names side by side in one buffer, kStride bytes each, visited in order: the name
  // bytes stay in cache and the table accesses do not.
  static constexpr std::size_t kStride = 32;
  std::vector<char> nameBytes;
  // The view points into nameBytes and ends at the first zero byte; Name(2) starts at byte 64.
  std::string_view Name(std::size_t i) const {
    const char* p = nameBytes.data() + i * kStride;
    return {p, std::char_traits<char>::length(p)};
  }

  Fixture() {
    ArchivePlan plan;
    plan.hashTableSize = 16;
    ArchiveMember big, small;
    big.name = "big.dat";
    big.content = Content(1u << 20, 1);
    big.compressed = true;
    small.name = "small.dat";
    small.content = Content(64u << 10, 2);
    small.compressed = true;
    plan.members = {big, small};
    std::optional<ArchiveImage> image = BuildArchive(plan);
    if (!image || !image->WriteFile(dir / "read.rpq") || reader.Open(dir / "read.rpq") != RPQ_OK) std::abort();
    for (auto [name, stored] : {std::pair{"big.dat", &stored1M}, std::pair{"small.dat", &stored64K}}) {
      const RPQBlockEntry* block = reader.FindBlock(name);
      // Block offsets count from the start of the archive file, while image->data begins at
      // dataStart. With a dataStart of 40, a block at offset 1000 begins at index 960.
      stored->assign(image->data.begin() + (block->fileOffset - image->dataStart),
                     image->data.begin() + (block->fileOffset - image->dataStart + block->storedSize));
    }

    ArchivePlan many;
    many.hashTableSize = kLookupSlots;
    many.listFile = false;
    many.members.resize(kLookupMembers);
    // The zero fill supplies the terminators that Name looks for, since string::copy writes none;
    // the limit of kStride - 1 keeps the last byte of each slot zero.
    nameBytes.assign(kLookupMembers * kStride, '\0');
    for (std::uint32_t i = 0; i < kLookupMembers; ++i) {
      many.members[i].name = LookupName(i);
      many.members[i].name.copy(nameBytes.data() + i * kStride, kStride - 1);
    }
    image = BuildArchive(many);
    if (!image || !image->WriteFile(dir / "lookup.rpq") || lookups.Open(dir / "lookup.rpq") != RPQ_OK) std::abort();
  }
};

// Built on the first call, which main makes before the benchmarks start, so no timed loop pays for
// the archives.
Fixture& F() {
  static Fixture fixture;
  return fixture;
}

void ReadFileOf(benchmark::State& state, const char* name, std::uint32_t size) {
  // Allocated once, outside the loop, so the allocation is not measured; DecompressOf does the
  // same.
  std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[size]);
  for (auto _ : state) {
    if (F().reader.ReadFile(name, out.get()) != static_cast<std::int32_t>(size)) state.SkipWithError("ReadFile failed");
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

void DecompressOf(benchmark::State& state, const std::vector<std::uint8_t>& stored, std::uint32_t size) {
  std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[size]);
  for (auto _ : state) {
    // Set anew for each call: it passes in the room in the buffer and comes back as the length
    // written.
    lzo_uint produced = size;
    if (lzo1x_decompress_safe(stored.data(), stored.size(), out.get(), &produced, nullptr) != LZO_E_OK)
      state.SkipWithError("decompression failed");
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

// The sizes given here must match the Content sizes in Fixture: they set the length of the output
// buffer, and ReadFileOf compares the result with them.
void BM_ReadFile1M(benchmark::State& state) { ReadFileOf(state, "big.dat", 1u << 20); }
void BM_Decompress1M(benchmark::State& state) { DecompressOf(state, F().stored1M, 1u << 20); }
void BM_ReadFile64K(benchmark::State& state) { ReadFileOf(state, "small.dat", 64u << 10); }
void BM_Decompress64K(benchmark::State& state) { DecompressOf(state, F().stored64K, 64u << 10); }

void BM_Lookup(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(F().lookups.FindBlock(F().Name(i)));
    // A compare and reset avoids a division in the timed loop. BM_HashName steps the same way, so
    // both sides carry the same loop cost.
    if (++i == kLookupMembers) i = 0;
  }
}

void BM_HashName(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(F().lookups.HashName(F().Name(i), 0));
    if (++i == kLookupMembers) i = 0;
  }
}

// The names are the keys that main passes to reporter.Ns, so renaming a benchmark means changing
// them there too.
BENCHMARK(BM_Decompress1M);
BENCHMARK(BM_ReadFile1M);
BENCHMARK(BM_Decompress64K);
BENCHMARK(BM_ReadFile64K);
BENCHMARK(BM_HashName);
BENCHMARK(BM_Lookup);

}  // namespace
}  // namespace pellorin

int main(int argc, char** argv) {
  // LZO has to be initialised before its other functions are used, hence ahead of the fixture and
  // the benchmarks.
  if (lzo_init() != LZO_E_OK) return 1;
  pellorin::F();
  pellorin::bench::KeepingReporter reporter;
  if (!pellorin::bench::RunAll(argc, argv, reporter)) return 1;
  // Gives 0 when the divisor has no kept time, for example when a filter on the command line left
  // that benchmark out.
  auto ratio = [&](const char* over, const char* under) {
    const double u = reporter.Ns(under);
    return u > 0 ? reporter.Ns(over) / u : 0.0;
  };
  // Both sides yield the same bytes, so the speed ratio is the inverse of the time ratio: 200 us
  // to decompress against 250 us to read gives 0.8, below the target.
  std::printf("\nread speed ratio, ReadFile vs lzo1x_decompress_safe, 1 MiB:  %.3f (target >= 0.9)\n",
              ratio("BM_Decompress1M", "BM_ReadFile1M"));
  std::printf("read speed ratio, ReadFile vs lzo1x_decompress_safe, 64 KiB: %.3f (target >= 0.9)\n",
              ratio("BM_Decompress64K", "BM_ReadFile64K"));
  std::printf("lookup in 2^20 slots: %.1f ns; HashName: %.1f ns; lookup / HashName = %.2f\n", reporter.Ns("BM_Lookup"),
              reporter.Ns("BM_HashName"), ratio("BM_Lookup", "BM_HashName"));
  return 0;
}
