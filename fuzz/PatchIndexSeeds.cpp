// Writes seed patch index files for PatchIndexFuzz into the folder given as the argument.
#include <cstdio>
#include <string>
#include <vector>

#include "SeedFiles.h"
#include "common/PatchIndexBytes.h"

namespace {

// The name field is used as given, so the caller supplies the terminating NUL itself and can leave
// it alone in the field or put bytes after it.
pellorin::RawPatchEntry Entry(std::uint32_t minor, std::string nameField, std::uint32_t offset, std::uint32_t size) {
  pellorin::PatchEntry head;
  head.versionMajor = 1;
  head.versionMinor = minor;
  head.flags = 1;
  head.dataOffset = offset;
  head.storedSize = size;
  head.fileSize = size * 2;
  return pellorin::RawEntry(head, std::move(nameField));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  using Entries = std::vector<pellorin::RawPatchEntry>;
  bool written = true;
  auto Write = [&](const std::string& path, const std::vector<std::uint8_t>& bytes) {
    written &= pellorin::fuzz::WriteBytes(path, bytes);
  };
  Write(out + "empty", pellorin::EncodePatchIndex(1, 1, {}));
  // The explicit length 6 keeps the NUL, where the literal alone would end at it. Offset 0 with
  // size 16 covers exactly the 16-byte data file that PatchIndexFuzz lays out.
  Write(out + "one", pellorin::EncodePatchIndex(1, 1, Entries{Entry(1, std::string("a.txt\0", 6), 0, 16)}));
  Write(out + "three", pellorin::EncodePatchIndex(
                           1, 5,
                           Entries{Entry(1, std::string("Data\\One.bin\0", 13), 2, 5),
                                   Entry(1, std::string("two\0tail", 8), 4, 5), Entry(5, std::string(1, '\0'), 0, 0)},
                           7, 0xFFFFFFFF));
  // Bytes 10 to 29 are asked for, past the end of the fuzz target's 16-byte data file, while the
  // index itself stays well formed.
  Write(out + "past-end", pellorin::EncodePatchIndex(1, 1, Entries{Entry(1, std::string("x\0", 2), 10, 20)}));
  return written ? 0 : 1;
}
