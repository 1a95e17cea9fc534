// rpq create, list, info and extract on archives that rpq itself makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "RunRpq.h"
#include "archive/ArchiveBuilder.h"
#include "archive/RPQ.h"

namespace pellorin::test {
namespace {

// Runs rpq on archives made from one small source tree or from an ArchivePlan, and checks exit
// codes, printed text, JSON and the bytes on disk. Where a test needs a name list or a member name
// of its own choosing, it calls BuildArchive directly instead of rpq create. The expected counts
// and sizes follow from the fixed contents of SourceTree, so a change there moves numbers in
// several tests. The noise has a fixed seed, which makes two trees byte for byte the same.
Bytes Noise(std::size_t size) {
  std::mt19937 random(7);
  Bytes bytes(size);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// A folder tree with the kinds of content that tell compression and storing apart: empty,
// highly compressible, incompressible, nested two folders deep.
struct SourceTree {
  TempDir dir;
  // Tests pick entries by position: 0 is the empty file, 1 the run of "a"s, 2 the noise, 3 the
  // readme. Reordering them breaks the member order and the comparisons below.
  std::vector<std::pair<std::string, Bytes>> files{
      {"empty.dat", {}},
      {"data/items.txt", Text(std::string(20000, 'a') + "end")},
      {"data/deep/noise.bin", Noise(70000)},
      {"readme.txt", Text("hello\r\nworld\n")},
  };
  SourceTree() {
    for (const auto& [name, bytes] : files) WriteFile(dir / ("src/" + name), bytes);
  }
};

// The parameter is true when create is given --store, false when it may compress.
class RpqRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(RpqRoundTrip, CreateListExtractGivesTheFilesBackByteForByte) {
  const bool store = GetParam();
  SourceTree tree;
  const std::string archive = tree.dir / "out.rpq";
  std::vector<std::string> args{"create", archive, "-C", tree.dir / "src", "--version", "3.9", "."};
  if (store) args.push_back("--store");
  const RpqResult created = RunRpq(args);
  ASSERT_EQ(created.exitCode, 0) << created.err;

  const RpqResult listed = RunRpq({"list", archive});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("data\\deep\\noise.bin"), std::string::npos) << listed.out;
  // Without --store the " lzo " row can only be data\items.txt, the one member that shrinks.
  EXPECT_NE(listed.out.find(store ? " raw " : " lzo "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("3.9"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("4 member(s) listed"), std::string::npos) << listed.out;

  const std::string out = tree.dir / "extracted";
  const RpqResult extracted = RunRpq({"extract", archive, "-C", out});
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  for (const auto& [name, bytes] : tree.files) {
    ASSERT_TRUE(FileExists(out + "/" + name)) << name;
    EXPECT_EQ(ReadFile(out + "/" + name), bytes) << name;
  }
  // Counting the files on disk shows that nothing beyond the four sources came out, for instance
  // the archive's own name list.
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) count += entry.is_regular_file();
  EXPECT_EQ(count, tree.files.size());

  RPQ opened;
  ASSERT_EQ(opened.Open(archive), RPQ_OK);
  std::uint32_t major = 0, minor = 0;
  opened.GetVersion(major, minor);
  EXPECT_EQ(major, 3u);
  EXPECT_EQ(minor, 9u);
  // The members were added in lower case, so finding them by these names also shows that the
  // lookup ignores letter case.
  const RPQBlockEntry* text = opened.FindBlock("DATA\\ITEMS.TXT");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->IsCompressed(), !store);
  // Noise does not compress: it is stored as it is, never larger than the file.
  const RPQBlockEntry* noise = opened.FindBlock("DATA\\DEEP\\NOISE.BIN");
  ASSERT_NE(noise, nullptr);
  EXPECT_FALSE(noise->IsCompressed());
  EXPECT_EQ(noise->storedSize, 70000u);
}

// Bool() yields false and true, so the round trip runs once compressing and once storing.
INSTANTIATE_TEST_SUITE_P(CompressedAndStored, RpqRoundTrip, ::testing::Bool());

TEST(RpqArchive, CreateWritesWhatTheBuilderWritesAndStoresOnlyIncompressibleMembersAsTheyAre) {
  SourceTree tree;
  const std::string archive = tree.dir / "out.rpq";
  // The plan below sets no table size, so the byte comparison also needs ArchivePlan's default to
  // agree with these 16 slots.
  const RpqResult created = RunRpq({"create", archive, "-C", tree.dir / "src", "--slots", "16", "--version", "2.5", "."});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  // The three are the noise, the empty file and the 13-byte readme; none of them gets smaller.
  EXPECT_NE(created.out.find("; 3 stored as they are (they do not compress)"), std::string::npos) << created.out;

  // In member order: data\deep\noise.bin, data\items.txt, empty.dat, readme.txt.
  ArchivePlan plan;
  plan.versionMajor = 2;
  plan.versionMinor = 5;
  // The positions are in SourceTree::files: 2 is the noise, 1 the items, 0 the empty file, 3 the
  // readme. The order matters because the whole archives are compared byte for byte.
  for (const std::size_t i : {2u, 1u, 0u, 3u}) {
    std::string name = tree.files[i].first;
    for (char& c : name) c = c == '/' ? '\\' : c;
    ArchiveMember member;
    member.name = name;
    member.content = tree.files[i].second;
    member.compressed = i == 1;  // the long run of "a"s; the short text grows under LZO
    member.versionMajor = 2;
    member.versionMinor = 5;
    plan.members.push_back(member);
  }
  EXPECT_EQ(ReadFile(archive), BuildArchive(plan)->Bytes());

  const RpqResult listed = RunRpq({"list", archive});
  EXPECT_NE(listed.out.find("     70000      70000  raw   2.5        data\\deep\\noise.bin"), std::string::npos)
      << listed.out;
}

TEST(RpqArchive, CreateReplacesAnArchiveButNoOtherFileUnlessForced) {
  SourceTree tree;
  const std::string archive = tree.dir / "out.rpq";
  const std::string notes = tree.dir / "notes.txt";
  WriteFile(notes, Text("my notes"));
  ASSERT_EQ(RunRpq({"create", archive, "-C", tree.dir / "src", "readme.txt"}).exitCode, 0);

  // No --force is needed here: the file in the way is an RPQ archive, which create may replace.
  const RpqResult again = RunRpq({"create", archive, "-C", tree.dir / "src", "empty.dat"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  const RpqResult refused = RunRpq({"create", notes, "-C", tree.dir / "src", "readme.txt"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "rpq: \"" + Shown(notes) +
                             "\": exists and is not an RPQ archive; it is left as it is (--force replaces it)\n");
  EXPECT_EQ(ReadFile(notes), Text("my notes"));
  // Without -C, paths are below the current folder and shown as typed.
  const RpqResult missing = RunRpq({"create", archive, "no-such-file.txt"});
  // The archive path is one that create accepted twice above, so the missing input is what makes
  // this fail.
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "rpq: \"no-such-file.txt\": No such file or directory\n");
  const RpqResult forced = RunRpq({"create", notes, "-C", tree.dir / "src", "readme.txt", "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  // Verifying the former notes file shows that --force left a whole archive in its place, not a
  // mix of old and new bytes.
  EXPECT_EQ(RunRpq({"verify", notes}).exitCode, 0);
}

TEST(RpqArchive, ExtractTakesNamedMembersInAnyLetterCase) {
  SourceTree tree;
  const std::string archive = tree.dir / "out.rpq";
  ASSERT_EQ(RunRpq({"create", archive, "-C", tree.dir / "src", "data", "readme.txt"}).exitCode, 0);

  const std::string out = tree.dir / "some";
  const RpqResult extracted = RunRpq({"extract", archive, "DATA\\Items.TXT", "-C", out});
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  // The file gets the name as typed on the command line, not the spelling stored in the archive.
  EXPECT_EQ(ReadFile(out + "/DATA/Items.TXT"), tree.files[1].second);
  EXPECT_FALSE(FileExists(out + "/readme.txt"));

  // "/" separates as on the host.
  const RpqResult slashed = RunRpq({"extract", archive, "data/items.txt", "-C", out});
  ASSERT_EQ(slashed.exitCode, 0) << slashed.err;
  EXPECT_EQ(ReadFile(out + "/data/items.txt"), tree.files[1].second);

  // Nothing extracted: no folder made for it.
  const RpqResult missing = RunRpq({"extract", archive, "nothing.txt", "-C", tree.dir / "new/folder"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no member named \"nothing.txt\""), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find(Shown(archive)), std::string::npos) << missing.err;
  // Checking the parent "new" rather than "new/folder" catches a path that was created only in
  // part.
  EXPECT_FALSE(std::filesystem::exists(tree.dir / "new"));
}

TEST(RpqArchive, CreateInfoAndListSpeakJson) {
  SourceTree tree;
  const std::string archive = tree.dir / "out.rpq";
  const RpqResult created =
      RunRpq({"create", "--json", archive, "-C", tree.dir / "src", "--slots", "64", "readme.txt", "data"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_TRUE(created.out.starts_with("{\"archive\":\"")) << created.out;
  // Only the end is compared in full, as the temporary folder's path varies. The folder data gives
  // two members and readme.txt the third; without --version both numbers are 0. Two are stored as
  // they are, the noise and the readme.
  EXPECT_TRUE(created.out.ends_with("out.rpq\",\"members\":3,\"slots\":64,\"versionMajor\":0,\"versionMinor\":0,"
                                    "\"storedAsTheyAre\":2}\n"))
      << created.out;

  const RpqResult info = RunRpq({"info", "--json", archive});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("\"hashTableSize\":64"), std::string::npos) << info.out;
  // Four blocks are in use for three members because the name list takes one as well. The ring
  // holds one entry less than the 64 slots.
  EXPECT_NE(info.out.find("\"blockRing\":{\"inUse\":4,\"capacity\":63}"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\"hashSlots\":{\"inUse\":4,\"total\":64}"), std::string::npos) << info.out;
  // The names are 10, 14 and 19 bytes long, 43 together; one byte after each makes 46.
  EXPECT_NE(info.out.find("\"listFile\":{\"fileSize\":46,"), std::string::npos) << info.out;

  const RpqResult list = RunRpq({"list", "--json", archive});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("{\"name\":\"readme.txt\",\"storedSize\":"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\"plainSize\":13,"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\"name\":\"data\\\\deep\\\\noise.bin\""), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\"unlistedMembers\":0,\"missingNames\":0}"), std::string::npos) << list.out;
}

TEST(RpqArchive, ListCountsMembersThatOnlyTheTablesKnowAndNamesTheyLack) {
  TempDir dir;
  const std::string archive = dir / "a.rpq";
  ArchivePlan plan;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    ArchiveMember member;
    member.name = name;
    member.content = Text(name);
    plan.members.push_back(member);
  }
  // The length is passed because the text ends in a NUL, at which a plain C string would be cut: 5
  // + 1 + 9 + 1 = 16. It leaves out b.txt and c.txt, the two found only through the tables, and
  // adds ghost.txt, which has no member.
  plan.listText = std::string("a.txt\rghost.txt\0", 16);
  ASSERT_TRUE(BuildArchive(plan)->WriteFile(archive));

  const RpqResult list = RunRpq({"list", archive});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("a.txt"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("ghost.txt"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("1 member(s) listed, 2 found only through the tables, 1 listed name(s) not in the tables"),
            std::string::npos)
      << list.out;
}

// A name with control bytes would act on the terminal that shows it: list, --json and the
// messages escape them.
TEST(RpqArchive, ControlBytesInMemberNamesAreNeverShownRaw) {
  TempDir dir;
  const std::string archive = dir / "a.rpq";
  ArchivePlan plan;
  ArchiveMember member;
  // The literal is split because a hex escape takes every hex digit that follows: "\x9b1" would
  // read as one escape. The bytes C2 9B are the UTF-8 form of the control character U+009B.
  member.name = "data\\a\x1b[2jb\x7f\xc2\x9b"
                "1m.txt";
  member.content = Text("a");
  plan.members.push_back(member);
  ASSERT_TRUE(BuildArchive(plan)->WriteFile(archive));
  // Where char is signed, UTF-8 bytes are negative, so c >= 0 keeps them from counting as control
  // bytes. The newline is let through as it ends the output's lines. U+009B takes two bytes and is
  // searched for as a pair.
  const auto raw = [](const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7f; }) ||
           text.find("\xc2\x9b") != std::string::npos;
  };
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  };
  const std::vector<Case> cases{
      {{"list", archive}, "data\\a\\x1b[2jb\\x7f\\xc2\\x9b1m.txt\n"},
      {{"list", "--json", archive}, "\"name\":\"data\\\\a\\u001b[2jb\\u007f\\u009b1m.txt\""},
      {{"extract", archive, "-C", dir / "out", "no\x1bsuch"}, "no member named \"no\\x1bsuch\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const RpqResult result = RunRpq(c.args);
    // Both streams are joined since list answers on standard output and the failed extract on
    // standard error.
    EXPECT_NE((result.out + result.err).find(c.shown), std::string::npos) << result.out << result.err;
    EXPECT_FALSE(raw(result.out + result.err)) << result.out << result.err;
  }
}

}  // namespace
}  // namespace pellorin::test
