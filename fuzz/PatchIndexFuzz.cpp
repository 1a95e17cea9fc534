// Arbitrary bytes as a patch index file, read beside a small patch data file: the reader must
// refuse or yield entries that all lie inside the file, and never read outside what it read.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "SeedFiles.h"
#include "patch/PatchPackage.h"

namespace {

struct Scratch {
  Scratch() {
    char pattern[] = "/tmp/pellorin-indexfuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    folder = pattern;
    std::ofstream(folder + "/00000001.pb", std::ios::binary) << "0123456789abcdef";
  }
  ~Scratch() { std::filesystem::remove_all(folder); }
  std::string folder;
};

volatile unsigned gSink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  const std::string indexPath = scratch.folder + "/items.rpq";
  if (!pellorin::fuzz::WriteBytes(indexPath, {data, size})) std::abort();

  const auto header = pellorin::ReadPatchIndexHeader(indexPath);
  const auto index = pellorin::PatchIndex::Load(indexPath);
  if (!index) return 0;
  // A loadable index always has a readable header.
  if (!header || header->entryCount != index->EntryCount()) std::abort();
  if (index->Entries().size() != index->EntryCount()) std::abort();

  pellorin::PatchData stepData(scratch.folder + "/00000001.pb");
  // Every byte handed out is touched, so that a read outside the buffers is seen.
  unsigned sum = 0;
  for (const pellorin::PatchEntry& entry : index->Entries()) {
    if (entry.position + pellorin::kPatchEntryHeadSize + entry.nameLength > size) std::abort();
    if (entry.name.size() >= entry.nameLength) std::abort();
    for (char c : entry.name) sum += static_cast<unsigned char>(c);
    if (const auto stored = stepData.Read(entry)) {
      for (std::uint8_t b : stored->Bytes()) sum += b;
    }
  }
  gSink = sum;
  return 0;
}
