/*
 * Checks both halves of a package: the reader of the index and of the step data files, and the
 * writer that makes them. The reader's tests encode an index byte by byte, spoil it in one place
 * where needed, put it on disk and load it back. The writer's tests go the other way: they write a
 * package from a list of entries, then compare the files' raw bytes or load them through the
 * reader. A fixture gives each test its own temporary folder. The last tests put a wrapper in
 * front of the default host, to count openings or to keep a huge file off the disk.
 */
#include "patch/PatchPackage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/HostWrapper.h"
#include "common/PatchIndexBytes.h"
#include "common/TempDir.h"
#include "patch/PackageWriter.h"
#include "platform/FileStream.h"
#include "platform/WinPath.h"

namespace pellorin {
namespace {

using test::Bytes;
using test::TempDir;

// The name field is taken as raw bytes, closing zero included, so a test can also give one that is
// malformed. Callers pass a length with the literal, as in std::string("a\0", 2), because a string
// built from the literal alone would stop before the zero.
RawPatchEntry Raw(std::uint32_t minor, std::string nameField, std::uint32_t dataOffset = 0, std::uint32_t storedSize = 0) {
  PatchEntry head;
  head.versionMajor = 1;
  head.versionMinor = minor;
  head.dataOffset = dataOffset;
  head.storedSize = storedSize;
  return RawEntry(head, std::move(nameField));
}

// Lowest byte first: 0x40000000 goes in as 00 00 00 40. An offset too near the end throws from
// at() instead of writing outside the buffer.
void PutU32At(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

class PatchPackageTest : public ::testing::Test {
protected:
  // Every call writes the same path, so a test that needs two packages at once must load the first
  // before it writes the second.
  std::string Write(const Bytes& bytes) {
    const std::string path = dir / "items.rpq";
    test::WriteFile(path, bytes);
    return path;
  }
  TempDir dir;
};

TEST_F(PatchPackageTest, HeaderIsReadFromTheFirstSixteenBytes) {
  const std::vector<RawPatchEntry> entries{Raw(4, std::string("a\0", 2))};
  const std::string path = Write(EncodePatchIndex(3, 7, entries, 0xDEADBEEF));
  const auto header = ReadPatchIndexHeader(path);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->versionMajor, 3u);
  EXPECT_EQ(header->versionMinor, 7u);
  EXPECT_EQ(header->reserved, 0xDEADBEEFu);
  EXPECT_EQ(header->entryCount, 1u);

  // One byte short of a header. A file that opens but is too short gives an empty result, while
  // one that cannot be opened throws, as the next test shows.
  EXPECT_FALSE(ReadPatchIndexHeader(Write(Bytes(15, 0))));
}

TEST_F(PatchPackageTest, FilesThatCannotBeOpenedRaiseTheStreamErrorNamingTheFile) {
  const std::string missing = dir / "nothere.rpq";
  // Each way of opening a file is wrapped in a call of its own, so that one loop can hold them all
  // to the same error type and message. PatchData opens its file in the constructor, so making the
  // object is enough.
  for (const auto& open : std::vector<std::function<void()>>{
           [&] { ReadPatchIndexHeader(missing); },
           [&] { PatchIndex::Load(missing); },
           [&] { PatchData{missing}; },
           [&] { PatchDataSize(missing); },
       }) {
    try {
      open();
      ADD_FAILURE() << "no error";
    } catch (const EFOpenError& error) {
      EXPECT_NE(std::string(error.what()).find("nothere.rpq"), std::string::npos) << error.what();
    }
  }
}

TEST_F(PatchPackageTest, EntriesAreLocatedByWalkingTheRecords) {
  // The lengths count every byte of the field: 12 characters and a zero make 13, and "two", a zero
  // and "trailing" make 12. The last field is a lone zero byte, the shortest that is accepted.
  std::vector<RawPatchEntry> entries{Raw(3, std::string("Data\\One.bin\0", 13), 5, 10),
                                     Raw(5, std::string("two\0trailing", 12), 0, 4), Raw(5, std::string(1, '\0'))};
  // Differs from the package's own major number, 1, so a reader that copied the header's value
  // into its entries would be caught.
  entries[0].head.versionMajor = 2;
  entries[0].head.flags = 0x80000001;
  entries[0].head.fileSize = 99;
  // With 0xFFFFFFFF in the slot words, no record could be found by using them as positions. Only
  // walking from one record to the next gives the places expected below.
  const auto index = PatchIndex::Load(Write(EncodePatchIndex(1, 5, entries, 7, 0xFFFFFFFF)));
  ASSERT_TRUE(index);
  EXPECT_EQ(index->VersionMajor(), 1u);
  EXPECT_EQ(index->VersionMinor(), 5u);
  ASSERT_EQ(index->EntryCount(), 3u);
  ASSERT_EQ(index->Entries().size(), 3u);

  const PatchEntry& first = index->Entries()[0];
  // The 16 bytes of the header, then one 4-byte slot word for each of the three entries.
  EXPECT_EQ(first.position, 16u + 12u);
  EXPECT_EQ(first.versionMajor, 2u);
  EXPECT_EQ(first.versionMinor, 3u);
  EXPECT_EQ(first.flags, 0x80000001u);
  EXPECT_EQ(first.dataOffset, 5u);
  EXPECT_EQ(first.storedSize, 10u);
  EXPECT_EQ(first.fileSize, 99u);
  EXPECT_EQ(first.nameLength, 13u);
  EXPECT_EQ(first.name, "Data\\One.bin");

  // Bytes after the first zero byte belong to the field but not to the name.
  EXPECT_EQ(index->Entries()[1].position, first.position + 28 + 13);
  EXPECT_EQ(index->Entries()[1].name, "two");
  // The whole name field counts towards the next position, whatever follows its zero byte: the
  // records start at 28, at 28 + 28 + 13 = 69 and at 69 + 28 + 12 = 109.
  EXPECT_EQ(index->Entries()[2].position, index->Entries()[1].position + 28 + 12);
  EXPECT_EQ(index->Entries()[2].name, "");
}

TEST_F(PatchPackageTest, SlotWordsAndReservedDoNotChangeTheResult) {
  const std::vector<RawPatchEntry> entries{Raw(1, std::string("x\0", 2)), Raw(2, std::string("y\0", 2))};
  const auto plain = PatchIndex::Load(Write(EncodePatchIndex(1, 2, entries)));
  // Overwrites the file that plain was loaded from, so the comparison below also relies on a
  // loaded index keeping its entries apart from the file.
  const auto noisy = PatchIndex::Load(Write(EncodePatchIndex(1, 2, entries, 0x12345678, 0xFFFFFFFF)));
  ASSERT_TRUE(plain && noisy);
  ASSERT_EQ(plain->Entries().size(), noisy->Entries().size());
  for (std::size_t i = 0; i < plain->Entries().size(); ++i) {
    EXPECT_EQ(plain->Entries()[i].position, noisy->Entries()[i].position);
    EXPECT_EQ(plain->Entries()[i].name, noisy->Entries()[i].name);
  }
}

TEST_F(PatchPackageTest, EmptyIndexOfSixteenBytesIsValid) {
  // No entries means no slot words and no records, which leaves the header alone. Such an index
  // loads with an empty list, which is not the same as being refused.
  const Bytes bytes = EncodePatchIndex(1, 1, {});
  ASSERT_EQ(bytes.size(), 16u);
  const auto index = PatchIndex::Load(Write(bytes));
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->Entries().empty());
}

TEST_F(PatchPackageTest, IndexBreakingABoundIsRefused) {
  // A nameLength given here replaces only the number in the entry's head. The field keeps its real
  // bytes, so the two disagree.
  auto index = [](std::string nameField, std::optional<std::uint32_t> nameLength = std::nullopt) {
    std::vector<RawPatchEntry> entries{Raw(1, std::move(nameField))};
    if (nameLength) entries[0].head.nameLength = *nameLength;
    return EncodePatchIndex(1, 1, entries);
  };
  const Bytes good = index(std::string("name\0", 5));  // 16 + 4 + 28 + 5 = 53 bytes
  // Offset 12 is the header's entry count. The slot words and records stay as they were for one
  // entry, so only the count is false.
  auto withCount = [&](std::uint32_t count) {
    Bytes bytes = good;
    PutU32At(bytes, 12, count);
    return bytes;
  };
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Each case breaks the 53-byte index in one way. Ten slots would end at 16 + 40 = 56. 0x40000000
  // slots take 2^32 bytes, which is 0 in 32 bits and would look like no slots at all. Two entries
  // need 16 + 8 + 2 * 28 = 80 bytes before any name. The name starts at 48, so a length of 6 ends
  // at 54, and 0xFFFFFFFF would wrap to 47, back inside the file. "names" has the right length but
  // no zero.
  const std::vector<Case> cases{
      {"shorter than the header", Bytes(good.begin(), good.begin() + 15)},
      {"count larger than the slot area", withCount(10)},
      {"count whose slot area wraps 32 bits", withCount(0x40000000)},
      {"count of entries the file cannot hold", withCount(2)},
      {"entry head past the end", Bytes(good.begin(), good.begin() + 16 + 4 + 27)},
      {"name field past the end", index(std::string("name\0", 5), 6)},
      {"name length that would wrap", index(std::string("name\0", 5), 0xFFFFFFFF)},
      {"name without a zero byte", index("names")},
      {"name length zero", index("", 0)},
  };
  // The unspoiled index has to load first, or the refusals below would prove nothing about the
  // bound each case breaks.
  ASSERT_TRUE(PatchIndex::Load(Write(good)));
  for (const Case& c : cases) {
    EXPECT_FALSE(PatchIndex::Load(Write(c.bytes))) << c.what;
  }
}

TEST_F(PatchPackageTest, DataFileNamesHaveEightLowerCaseHexDigits) {
  // From 10 on, decimal and hexadecimal digits differ, so these rows tell the two apart. The
  // largest step fills all eight digits without any padding.
  const std::vector<std::pair<std::uint32_t, std::string>> cases{
      {0, "00000000.pb"}, {10, "0000000a.pb"}, {26, "0000001a.pb"}, {4096, "00001000.pb"}, {0xFFFFFFFF, "ffffffff.pb"}};
  for (const auto& [step, name] : cases) EXPECT_EQ(PatchDataFileName(step), name);
}

TEST_F(PatchPackageTest, StoredBytesComeFromTheDataFileWithinItsLength) {
  const std::string path = dir / "00000001.pb";
  // Each digit is its own offset, so a read from the wrong place shows at once in the text it
  // returns.
  test::WriteFile(path, std::string("0123456789"));
  PatchData data(path);
  EXPECT_EQ(PatchDataSize(path), 10u);
  ASSERT_EQ(data.Size(), 10u);

  struct Case {
    std::uint32_t offset, size;
    const char* expected;  // nullptr: refused
  };
  // Read out of order, so that each read finds its own place in the file.
  const std::vector<Case> cases{
      {4, 5, "45678"},
      {2, 5, "23456"},  // overlapping areas each get their own bytes
      {0, 10, "0123456789"},
      {10, 0, ""},
      {6, 5, nullptr},
      {11, 0, nullptr},
      {0xFFFFFFF0, 0x20, nullptr},  // wraps in 32 bits
  };
  for (const Case& c : cases) {
    PatchEntry entry;
    entry.dataOffset = c.offset;
    entry.storedSize = c.size;
    const auto bytes = data.Read(entry);
    // EntryFits and Read must agree on every row. An area may end exactly at the file's length, so
    // 10+0 fits, while 6+5 ends at 11 and 11+0 starts beyond the end.
    EXPECT_EQ(EntryFits(entry, data.Size()), c.expected != nullptr) << c.offset << "+" << c.size;
    if (c.expected == nullptr) {
      EXPECT_FALSE(bytes) << c.offset << "+" << c.size;
    } else {
      ASSERT_TRUE(bytes);
      // An empty area still gives a result, one that holds no bytes. Only a refusal gives none.
      EXPECT_EQ(std::string(bytes->Bytes().begin(), bytes->Bytes().end()), c.expected);
    }
  }
}

TEST_F(PatchPackageTest, WriterLaysOutEachStepsDataBackToBackAndGivesThePackageStepAFile) {
  const Bytes a{1, 2, 3}, b{4, 5}, c{6};
  // The steps come as 3, 5, 3, so the writer has to go back to step 3 after writing for step 5.
  // The stored sizes differ from the file sizes given, which shows that the latter are recorded as
  // given and not measured.
  const std::vector<PackageEntry> entries{{"a.dat", a, 1, 30, 1, 3}, {"b.dat", b, 0, 2, 1, 5}, {"c.dat", c, 1, 10, 1, 3}};
  const std::string folder = dir.path() + "/";
  WritePatchPackage(folder, "items.rpq", 1, 8, entries);

  EXPECT_EQ(test::ReadFile(dir / "00000003.pb"), (Bytes{1, 2, 3, 6}));
  EXPECT_EQ(test::ReadFile(dir / "00000005.pb"), (Bytes{4, 5}));
  // No entry belongs to step 8, the package's own minor number, yet its data file is made, empty.
  EXPECT_EQ(test::ReadFile(dir / "00000008.pb"), Bytes{});

  const auto index = PatchIndex::Load(dir / "items.rpq");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->VersionMajor(), 1u);
  EXPECT_EQ(index->VersionMinor(), 8u);
  ASSERT_EQ(index->Entries().size(), 3u);
  const PatchEntry& third = index->Entries()[2];
  EXPECT_EQ(third.name, "c.dat");
  EXPECT_EQ(third.flags, 1u);
  EXPECT_EQ(third.fileSize, 10u);
  EXPECT_EQ(third.versionMinor, 3u);
  // Offsets count within the step's own file: "a.dat" took bytes 0 to 2 of step 3, and "b.dat"
  // went to another file.
  EXPECT_EQ(third.dataOffset, 3u);
  EXPECT_EQ(third.storedSize, 1u);
  PatchData data(dir / "00000003.pb");
  const auto stored = data.Read(third);
  ASSERT_TRUE(stored);
  EXPECT_EQ(Bytes(stored->Bytes().begin(), stored->Bytes().end()), c);
}

// A package written over a larger one leaves the files as a package written afresh has them.
TEST_F(PatchPackageTest, WriterReplacesAPackageThatIsThereWhole) {
  // Everything in the first package is longer than in the second: 300 bytes against 2 for step 1,
  // 200 against none for step 8, and an index with one more entry and a longer name. Any tail left
  // behind would make the files differ from the fresh ones.
  const Bytes long1(300, 0xAA), long8(200, 0xBB), a{1, 2};
  test::MakeDirs(dir / "kit");
  test::MakeDirs(dir / "fresh");
  WritePatchPackage(
      dir / "kit/", "items.rpq", 1, 8,
      std::vector<PackageEntry>{{"a-longer-name.dat", long1, 0, 300, 1, 1}, {"b.dat", long8, 0, 200, 1, 8}});
  const std::vector<PackageEntry> smaller{{"a.dat", a, 0, 2, 1, 1}};
  WritePatchPackage(dir / "kit/", "items.rpq", 1, 8, smaller);
  WritePatchPackage(dir / "fresh/", "items.rpq", 1, 8, smaller);

  for (const std::string name : {"00000001.pb", "00000008.pb", "items.rpq"}) {
    EXPECT_EQ(test::ReadFile(dir / ("kit/" + name)), test::ReadFile(dir / ("fresh/" + name))) << name;
  }
  // The loop only shows that the two folders agree; this pins what they agree on.
  EXPECT_EQ(test::ReadFile(dir / "kit/00000001.pb"), a);
}

TEST_F(PatchPackageTest, WriterNamesTheFileItCannotWrite) {
  const Bytes a{1};
  // Here the data file can be made and only the index fails. In the missing folder nothing can be
  // made, so the data file's name in that error shows that it is opened ahead of the index.
  test::MakeDirs(dir / "taken/items.rpq");  // a folder where the index goes
  const struct {
    std::string folder;
    std::string named;
  } cases[] = {
      {dir / "missing/", dir / "missing/00000003.pb"},
      {dir / "taken/", dir / "taken/items.rpq"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    try {
      WritePatchPackage(c.folder, "items.rpq", 1, 3, std::vector<PackageEntry>{{"a.dat", a, 0, 1, 1, 3}});
      ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot write file \"" + c.named + "\"");
    }
  }
}

// Every file of a package is written through the host in use, a data file opened once for all
// of its step's entries, whichever order the steps' entries come in.
TEST_F(PatchPackageTest, WriterOpensEachFileOnceThroughTheHostInUse) {
  // Both ways of getting a file from the host are overridden, so an opening is counted whichever
  // of them the writer uses.
  struct CountingHost : test::HostWrapper {
    using HostWrapper::HostWrapper;
    std::unique_ptr<HostFile> OpenFile(const std::string& path, std::uint32_t mode,
                                       std::uint32_t flagsAndAttributes) override {
      return Count(path, HostWrapper::OpenFile(path, mode, flagsAndAttributes));
    }
    std::unique_ptr<HostFile> CreateNewFile(const std::string& hostPath) override {
      return Count(hostPath, HostWrapper::CreateNewFile(hostPath));
    }
    std::unique_ptr<HostFile> Count(const std::string& path, std::unique_ptr<HostFile> file) {
      // Only openings that succeed count, so a failed try followed by making the file is still
      // one.
      if (file) ++opens[ExtractFileName(path)];
      return file;
    }
    std::map<std::string, int> opens;
  } host(Host::Default());
  // Declared after host, so it is destroyed first and never outlasts the host it refers to.
  const HostInUse inUse(host);

  const Bytes a{1, 2, 3}, b{4, 5}, c{6};
  const std::vector<PackageEntry> entries{
      {"a.dat", a, 0, 3, 1, 3}, {"b.dat", b, 0, 2, 1, 5}, {"c.dat", c, 0, 1, 1, 3}, {"d.dat", a, 0, 3, 1, 3}};
  const std::string folder = dir.path() + "/";
  for (int run = 0; run < 2; ++run) {  // made, then emptied and written again
    host.opens.clear();
    WritePatchPackage(folder, "items.rpq", 1, 8, entries);
    EXPECT_EQ(host.opens,
              (std::map<std::string, int>{{"00000003.pb", 1}, {"00000005.pb", 1}, {"00000008.pb", 1}, {"items.rpq", 1}}));
    // Entries a, c and d in the order given, although step 5's entry came between them.
    EXPECT_EQ(test::ReadFile(dir / "00000003.pb"), (Bytes{1, 2, 3, 6, 1, 2, 3}));
  }
}

// A package of more steps than the writer holds open: a step closed for another is opened
// again where its bytes end, with nothing lost or cut.
TEST_F(PatchPackageTest, WriterTakesMoreStepsThanItHoldsOpenInAnyOrder) {
  // Eight more than the limit, so some steps have to be closed while entries for them are still to
  // come.
  constexpr std::uint32_t kSteps = PackageWriter::kMaxOpenSteps + 8;
  std::vector<Bytes> stored;
  std::vector<std::string> names;  // the entries hold views of them
  for (std::uint32_t i = 0; i < 2 * kSteps; ++i) {
    // Lengths run from 1 to 5 and the byte value follows the index, so bytes that are lost, cut or
    // sent to another step change the comparison.
    stored.push_back(Bytes(1 + i % 5, static_cast<std::uint8_t>(i)));
    names.push_back("m" + std::to_string(i) + ".dat");
  }
  std::vector<PackageEntry> entries;
  for (std::uint32_t i = 0; i < 2 * kSteps; ++i) {  // every step once, then every step again
    // Entries 0 and kSteps both go to step 1, with every other step in between, so a step's second
    // entry comes long after its first. All the names are in place before this loop, because a
    // vector that grows moves its strings and would leave the views dangling.
    entries.emplace_back(names[i], stored[i], 0, 1, 1, 1 + i % kSteps);
  }
  WritePatchPackage(dir.path() + "/", "items.rpq", 1, kSteps, entries);

  for (std::uint32_t step = 1; step <= kSteps; ++step) {
    // What step s must hold is entry s - 1 followed by entry s - 1 + kSteps.
    Bytes expected = stored[step - 1];
    expected.insert(expected.end(), stored[step - 1 + kSteps].begin(), stored[step - 1 + kSteps].end());
    EXPECT_EQ(test::ReadFile(dir / PatchDataFileName(step)), expected) << step;
  }
}

// A step's data file may pass 2 GiB (up to 4 GiB): the entry past 2 GiB is where the index
// says. The host in use leaves each large write a hole, so that the disk takes none of it.
TEST_F(PatchPackageTest, WriterTakesAStepsDataFilePast2GiB) {
  // 64 MiB, and 32 of them make exactly 2^31 bytes.
  constexpr std::uint32_t kChunk = 64u << 20;
  struct HoleFile : test::FileWrapper {
    using FileWrapper::FileWrapper;
    std::uint32_t Write(const void* source, std::uint32_t count) override {
      // Small writes are real, so the index and the last entry's three bytes reach the disk and
      // can be read back.
      if (count < kChunk) return FileWrapper::Write(source, count);
      const std::optional<std::uint64_t> at = Position();
      // Moves past the bytes and reports them as written. When the position cannot be told or
      // moved, it reports 0, so that the writer sees a failed write.
      return at && MoveTo(*at + count) ? count : 0;
    }
  };
  struct HoleHost : test::HostWrapper {
    using HostWrapper::HostWrapper;
    std::unique_ptr<HostFile> OpenFile(const std::string& path, std::uint32_t mode,
                                       std::uint32_t flagsAndAttributes) override {
      return Holes(HostWrapper::OpenFile(path, mode, flagsAndAttributes));
    }
    std::unique_ptr<HostFile> CreateNewFile(const std::string& hostPath) override {
      return Holes(HostWrapper::CreateNewFile(hostPath));
    }
    static std::unique_ptr<HostFile> Holes(std::unique_ptr<HostFile> file) {
      // A failed opening stays null instead of becoming a wrapper around nothing, so the writer
      // can still tell that it failed.
      return file ? std::make_unique<HoleFile>(std::move(file)) : nullptr;
    }
  } host(Host::Default());
  const HostInUse inUse(host);

  // One buffer serves all 32 large entries, so the test needs 64 MiB of memory rather than 2 GiB.
  const Bytes chunk(kChunk);
  const Bytes last{7, 8, 9};
  std::vector<PackageEntry> entries;
  std::vector<std::string> names;  // the entries' records name them without a copy
  for (std::uint32_t i = 0; i < 32; ++i) names.push_back("c" + std::to_string(i));
  for (const std::string& name : names) entries.emplace_back(name, chunk, 0, kChunk, 1, 1);
  // Has to come last: its small, real write after the holes is what puts bytes at the 2 GiB mark.
  entries.emplace_back("last", last, 0, 3, 1, 1);
  WritePatchPackage(dir.path() + "/", "items.rpq", 1, 1, entries);

  const auto index = PatchIndex::Load(dir / "items.rpq");
  ASSERT_TRUE(index);
  const PatchEntry& entry = index->Entries().back();
  // 32 * 64 MiB = 0x80000000, one more than a signed 32-bit number can hold, so an offset kept as
  // signed anywhere on the way would turn negative.
  EXPECT_EQ(entry.dataOffset, 0x80000000u);
  PatchData data(dir / "00000001.pb");
  EXPECT_EQ(data.Size(), 0x80000003u);
  const auto stored = data.Read(entry);
  ASSERT_TRUE(stored);
  EXPECT_EQ(Bytes(stored->Bytes().begin(), stored->Bytes().end()), last);
}

}  // namespace
}  // namespace pellorin
