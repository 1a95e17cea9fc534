// Writes seed inputs for PatchApplyFuzz into the folder given as the argument: packages that
// apply, that do not apply, that lack a data file, and that need more room than the archive has.
#include <cstdio>
#include <string>
#include <vector>

#include "PatchApplyInput.h"
#include "SeedFiles.h"
#include "patch/PackageWriter.h"

namespace {

using pellorin::RawPatchEntry;
using Bytes = std::vector<std::uint8_t>;

RawPatchEntry Entry(const std::string& name, std::uint32_t major, std::uint32_t minor, std::uint32_t offset,
                    std::uint32_t size, std::uint32_t flags = 1) {
  RawPatchEntry entry;
  entry.versionMajor = major;
  entry.versionMinor = minor;
  entry.flags = flags;
  entry.dataOffset = offset;
  entry.storedSize = size;
  entry.fileSize = size * 3;
  entry.nameField = name + '\0';
  return entry;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  Bytes pool(512);
  for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = static_cast<std::uint8_t>(i * 131 + 7);
  using Entries = std::vector<RawPatchEntry>;
  bool written = true;
  auto seed = [&](const char* name, std::uint32_t major, std::uint32_t minor, const Entries& entries) {
    written &= pellorin::fuzz::WriteBytes(
        out + name, pellorin::fuzz::JoinInput(pellorin::EncodePatchIndex(major, minor, entries), pool));
  };

  seed("adds-and-replaces", 1, 5,
       {Entry("new\\one.dat", 1, 3, 0, 20), Entry("A.TXT", 1, 5, 20, 100), Entry("b.bin", 1, 4, 0, 10),
        Entry("newer.dat", 1, 3, 5, 5), Entry("raw.bin", 1, 5, 300, 200, 0), Entry("old.dat", 1, 1, 0, 1)});
  seed("empty", 1, 3, {});
  seed("major-only", 2, 0, {Entry("x", 2, 0, 0, 1)});
  seed("not-older", 1, 2, {Entry("x", 1, 2, 0, 1)});
  seed("ends-early", 1, 9, {Entry("x", 1, 3, 0, 1), Entry("y", 1, 4, 1, 1)});
  seed("missing-step", 1, 0x45, {Entry("x", 1, 3, 0, 1), Entry("y", 1, 0x43, 1, 1), Entry("z", 1, 0x45, 2, 1)});
  seed("past-pool", 1, 5, {Entry("x", 1, 3, 500, 13)});
  Entries many;
  for (int i = 0; i < 12; ++i) many.push_back(Entry("n" + std::to_string(i), 1, 3, 0, 4));
  seed("no-room", 1, 3, many);
  return written ? 0 : 1;
}
