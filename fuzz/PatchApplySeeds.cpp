// Writes seed inputs for PatchApplyFuzz into the folder given as the argument: packages that
// apply, that do not apply, that lack a data file, whose stored bytes are not what their
// entries say, and that need more room than the archive has.
#include <cstdio>
#include <string>
#include <vector>

#include "PatchApplyInput.h"
#include "SeedFiles.h"
#include "common/PatchIndexBytes.h"
#include "support/Lzo.h"

namespace {

using pellorin::RawPatchEntry;
using Bytes = std::vector<std::uint8_t>;

// Where one member's stored bytes lie in the pool, and its size.
struct Stored {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::uint32_t fileSize = 0;
  std::uint32_t flags = 1;
};

// The pool: a few LZO1X streams one after another, then plain bytes for stored members.
struct Pool {
  Bytes bytes;
  std::vector<Stored> members;

  void AddCompressed(std::size_t plainSize, std::uint8_t seed) {
    Bytes plain(plainSize);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>((i / 7) * seed);
    pellorin::TLzo lzo;
    const std::uint8_t* packed = lzo.Compress(plain.data(), static_cast<std::uint32_t>(plain.size()));
    if (packed == nullptr) return;
    members.push_back(
        {static_cast<std::uint32_t>(bytes.size()), lzo.CompressedSize(), static_cast<std::uint32_t>(plainSize)});
    bytes.insert(bytes.end(), packed, packed + lzo.CompressedSize());
  }
  void AddStored(std::size_t size) {
    members.push_back({static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(size),
                       static_cast<std::uint32_t>(size), 0});
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 131 + 7));
  }
};

RawPatchEntry Entry(const std::string& name, std::uint32_t major, std::uint32_t minor, const Stored& stored) {
  pellorin::PatchEntry head;
  head.versionMajor = major;
  head.versionMinor = minor;
  head.flags = stored.flags;
  head.dataOffset = stored.offset;
  head.storedSize = stored.size;
  head.fileSize = stored.fileSize;
  return pellorin::RawEntry(head, name + '\0');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  Pool pool;
  pool.AddCompressed(60, 3);
  pool.AddCompressed(300, 5);
  pool.AddCompressed(5, 11);
  pool.AddCompressed(0, 1);
  pool.AddStored(40);
  if (pool.members.size() != 5) return 1;
  const std::vector<Stored>& m = pool.members;
  using Entries = std::vector<RawPatchEntry>;
  bool written = true;
  auto seed = [&](const char* name, std::uint32_t major, std::uint32_t minor, const Entries& entries) {
    written &= pellorin::fuzz::WriteBytes(
        out + name, pellorin::fuzz::JoinInput(pellorin::EncodePatchIndex(major, minor, entries), pool.bytes));
  };
  Stored flipped = m[1];
  flipped.fileSize += 1;
  Stored beyond = m[0];
  beyond.offset = static_cast<std::uint32_t>(pool.bytes.size()) - 2;

  seed("adds-and-replaces", 1, 5,
       {Entry("new\\one.dat", 1, 3, m[0]), Entry("A.TXT", 1, 5, m[1]), Entry("b.bin", 1, 4, m[2]),
        Entry("newer.dat", 1, 3, m[3]), Entry("raw.bin", 1, 5, m[4]), Entry("old.dat", 1, 1, m[2])});
  seed("empty", 1, 3, {});
  seed("major-only", 2, 0, {Entry("x", 2, 0, m[0])});
  seed("not-older", 1, 2, {Entry("x", 1, 2, m[0])});
  seed("ends-early", 1, 9, {Entry("x", 1, 3, m[0]), Entry("y", 1, 4, m[1])});
  seed("missing-step", 1, 0x45, {Entry("x", 1, 3, m[0]), Entry("y", 1, 0x43, m[1]), Entry("z", 1, 0x45, m[2])});
  seed("past-pool", 1, 5, {Entry("x", 1, 3, beyond)});
  seed("wrong-size", 1, 5, {Entry("x", 1, 3, m[0]), Entry("y", 1, 4, flipped)});
  seed("stored-replacement", 1, 5, {Entry("a.txt", 1, 3, m[4])});
  Entries many;
  for (int i = 0; i < 12; ++i) many.push_back(Entry("n" + std::to_string(i), 1, 3, m[2]));
  seed("no-room", 1, 3, many);
  return written ? 0 : 1;
}
