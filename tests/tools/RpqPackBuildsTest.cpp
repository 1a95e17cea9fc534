// rpq pack --from OLD --to NEW: one step that brings OLD, or an installation between OLD and
// NEW, to NEW; and the builds it refuses to pack, with nothing written.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveReader.h"
#include "MemberReader.h"
#include "RunRpq.h"
#include "archive/ArchiveBuilder.h"

namespace pellorin::test {
namespace {

// Bytes that LZO cannot make smaller, so that an archive stores them as they are.
Bytes Noise(std::size_t size, std::uint32_t seed) {
  // The same size and seed give the same bytes on every platform, since unsigned arithmetic wraps
  // at 32 bits. The builds rely on it: Noise(4000, 2) is the same content in MID and in NEW, while
  // seed 1 in OLD differs.
  Bytes bytes(size);
  for (std::uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    // Takes bits 23 to 30 of the state. The low bits of such a generator repeat after short
    // periods and could be compressed.
    byte = static_cast<std::uint8_t>(seed >> 23);
  }
  return bytes;
}

// The minor comes before the major, which is 1 unless given: the arguments 0, 2 at the end make
// version 2.0, not 0.2.
ArchiveMember Member(std::string name, Bytes content, bool compressed, std::uint32_t minor, std::uint32_t major = 1) {
  ArchiveMember member;
  member.name = std::move(name);
  member.content = std::move(content);
  member.compressed = compressed;
  member.versionMajor = major;
  member.versionMinor = minor;
  return member;
}

// Being fatal, the assertions end only this function, not the test that called it; the failure is
// recorded and the caller goes on. They also require it to return void, so the error cannot be
// handed back.
void Build(const std::string& path, std::uint32_t major, std::uint32_t minor, std::vector<ArchiveMember> members,
           std::optional<std::string> listText = std::nullopt) {
  ArchivePlan plan;
  plan.hashTableSize = 64;
  plan.versionMajor = major;
  plan.versionMinor = minor;
  plan.members = std::move(members);
  // Left empty, the archive's own list file names the members, as OLD's does. A text given here
  // replaces it, which is how a test makes a member that no list names.
  plan.listText = std::move(listText);
  std::string error;
  const std::optional<ArchiveImage> image = BuildArchive(plan, &error);
  ASSERT_TRUE(image) << error;
  MakeDirs(std::filesystem::path(path).parent_path().string());
  ASSERT_TRUE(image->WriteFile(path));
}

struct Read {
  Bytes content;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  // Compares content and both version numbers, so comparing two maps of these checks all that a
  // package may change in a member.
  bool operator==(const Read&) const = default;
};

// Each member that the list file names: its content and version pair, as the library reads them.
std::map<std::string, Read> Contents(const std::string& path) {
  rpq::ArchiveReader reader(path);
  rpq::MemberReader members(reader);
  std::map<std::string, Read> found;
  // Only listed names are visited, so a member that the list file leaves out is absent from the
  // result even though the archive holds it.
  for (const std::string& name : reader.ListedNames()) {
    // Relies on each listed name having a block, since the result is dereferenced at once; a list
    // text in these tests must not name a member that was not built.
    const RPQBlockEntry& block = *reader.Archive().FindBlock(name);
    const rpq::MemberData data = members.Read(block, name);
    found[name] = {Bytes(data.content.begin(), data.content.end()), block.versionMajor, block.versionMinor};
  }
  return found;
}

// One repeated letter compresses very well: the JSON test below expects these 2000 bytes to be
// stored in 16.
const Bytes kNewText(2000, 'n');

// Three builds: same.txt is the same throughout (its version bumped in NEW), recompressed.txt
// only changes how it is stored, changed.txt and noise.bin change (noise.bin stored as it is),
// added.txt comes in MID, added-noise.bin in NEW. NEW's list file leaves out same.txt and
// changed.txt, which OLD's names.
struct Builds {
  // Must stay the first member: the three paths are initialised from it in order of declaration,
  // and it is destroyed after them.
  TempDir dir;
  std::string oldPath = dir / "old.rpq";
  std::string midPath = dir / "mid.rpq";
  std::string newPath = dir / "new.rpq";

  Builds() {
    Build(oldPath, 1, 1,
          {Member("same.txt", Text("same"), true, 1), Member("recompressed.txt", Bytes(3000, 'r'), false, 1),
           Member("changed.txt", Text("old text"), true, 1), Member("noise.bin", Noise(4000, 1), false, 1)});
    // MID already has NEW's content for changed.txt, noise.bin and added.txt, at version 1.3. An
    // update from here must still lift them to 1.5.
    Build(midPath, 1, 3,
          {Member("same.txt", Text("same"), true, 1), Member("recompressed.txt", Bytes(3000, 'r'), false, 1),
           Member("changed.txt", kNewText, true, 3), Member("noise.bin", Noise(4000, 2), false, 3),
           Member("added.txt", Text("added"), true, 3)});
    // The list text separates names with a carriage return and ends in a zero byte. That byte is
    // appended as a character because a string made from a literal stops before its first zero.
    Build(newPath, 1, 5,
          {Member("same.txt", Text("same"), true, 5), Member("recompressed.txt", Bytes(3000, 'r'), true, 5),
           Member("changed.txt", kNewText, true, 5), Member("noise.bin", Noise(4000, 2), false, 5),
           Member("added.txt", Text("added"), true, 5), Member("added-noise.bin", Noise(500, 3), false, 5)},
          std::string("recompressed.txt\rnoise.bin\radded.txt\radded-noise.bin") + '\0');
  }
};

// Packs OLD to NEW once, then applies that one kit to an installation at 1.1 and to another at
// 1.3. Both must end at 1.5 with the same members, content and version pairs.
TEST(RpqPackBuilds, TheStepBringsOldAndAnInstallationBetweenToNew) {
  Builds b;
  const std::string kit = b.dir / "kit";
  const RpqResult packed =
      RunRpq({"pack", kit + "/itemspatch", "--target", "items.rpq", "--from", b.oldPath, "--to", b.newPath});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  // NEW's six members divide into added.txt and added-noise.bin added, changed.txt and noise.bin
  // replaced, and same.txt and recompressed.txt left out, which gives the four packed.
  EXPECT_EQ(packed.out, "packed 4 member(s) in 1 step(s) into \"" + Shown(kit + "/itemspatch/items.rpq") +
                            "\", version 1.5 (2 added, 2 replaced; 2 unchanged left out)\n");
  // The single step takes NEW's minor as its number, hence 00000005.pb.
  EXPECT_EQ(FolderNames(kit + "/itemspatch"), (std::vector<std::string>{"00000005.pb", "items.rpq"}));
  // Packed beside the kit folder, not in it, so that the kit applied below holds one patch folder
  // only.
  const RpqResult json =
      RunRpq({"pack", b.dir / "jsonpatch", "--json", "--target", "items.rpq", "--from", b.oldPath, "--to", b.newPath});
  // NEW's members in the order of its list file, then those that only OLD's names.
  EXPECT_NE(json.out.find(",\"steps\":[5],\"members\":[{\"name\":\"noise.bin\",\"versionMajor\":1,"
                          "\"versionMinor\":5,\"storedSize\":"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"name\":\"added-noise.bin\",\"versionMajor\":1,\"versionMinor\":5,\"storedSize\":"),
            std::string::npos)
      << json.out;
  // changed.txt comes last although it is second among NEW's members, because only OLD's list file
  // names it. Its entry must close the array.
  EXPECT_TRUE(json.out.ends_with("\"name\":\"changed.txt\",\"versionMajor\":1,\"versionMinor\":5,\"storedSize\":16,"
                                 "\"plainSize\":2000,\"change\":\"replaced\"}],\"unchanged\":2}\n"))
      << json.out;

  // NEW's list file does not name same.txt and changed.txt, so they are missing from this map and
  // are put in by hand. The patched archive must list all six.
  std::map<std::string, Read> expected = Contents(b.newPath);
  expected["changed.txt"] = {kNewText, 1, 5};
  // Left out: the content is the same, whatever the version pair or the stored form.
  expected["same.txt"] = {Text("same"), 1, 1};
  // The version stays at OLD's 1.1 although NEW has 1.5: a member left out of the package is never
  // touched by the application.
  expected["recompressed.txt"].minor = 1;
  for (const std::string* from : {&b.oldPath, &b.midPath}) {
    SCOPED_TRACE(*from);
    const std::string install = b.dir / "game";
    // Clears the round before, since the copy below fails if the archive is already there.
    std::filesystem::remove_all(install);
    const std::string archive = install + "/sollowen/data/items.rpq";
    MakeDirs(install + "/sollowen/data");
    std::filesystem::copy_file(*from, archive);
    const RpqResult applied = RunRpq({"apply-kit", kit, install});
    ASSERT_EQ(applied.exitCode, 0) << applied.out << applied.err;
    const RpqResult verified = RunRpq({"verify", archive});
    EXPECT_EQ(verified.exitCode, 0) << verified.out;
    // The header's version must move too, not only the members': it starts at minor 1 or 3 and
    // ends at 5.
    EXPECT_EQ(rpq::ArchiveReader(archive).Header().versionMinor, 5u);
    EXPECT_TRUE(Contents(archive) == expected);
  }
}

// Each row builds an OLD and a NEW that cannot become a package, or gives arguments that do not
// fit them. The refusal must name its reason, print nothing on standard output and leave no patch
// folder behind.
TEST(RpqPackBuilds, RefusesWhatTheApplicationCouldNotCarryAndWritesNothing) {
  struct Case {
    const char* what;
    std::vector<ArchiveMember> oldMembers;
    std::vector<ArchiveMember> newMembers;
    // These are the archives' own versions, set apart from the members': one case has a member at
    // 1.7 in an OLD that is itself at 1.1.
    std::uint32_t oldMajor, oldMinor, newMajor, newMinor;
    std::vector<std::string> more;
    // 1 where the two builds themselves are refused, 2 where the arguments are.
    int exitCode;
    std::string said;
    std::optional<std::string> newList = std::nullopt;
  };
  const ArchiveMember a = Member("a.txt", Text("a"), true, 1);
  const ArchiveMember a2 = Member("a.txt", Text("a2"), true, 5);
  // A step must lie above OLD's minor and not above NEW's: with 1.3 and 1.5, 4 and 5 would do, 3
  // would not. That is also why 1.9 to 2.0 is refused: 2.0 is the newer version, but its minor 0
  // is not above 9.
  const std::vector<Case> cases{
      {"not newer", {a}, {a2}, 1, 5, 1, 5, {}, 1, "NEW is at 1.5, not newer than OLD"},
      {"older", {a}, {a2}, 1, 5, 1, 4, {}, 1, "NEW is at 1.4, not newer than OLD"},
      {"members removed",
       {a, Member("b.txt", Text("b"), false, 1), Member("c.txt", Text("c"), false, 1)},
       {a2},
       1,
       1,
       1,
       5,
       {},
       1,
       "NEW lacks 2 member(s) that OLD \"",
       std::nullopt},
      {"a changed member not newer",
       {Member("a.txt", Text("a"), true, 7)},
       {a2},
       1,
       1,
       1,
       5,
       {},
       1,
       "1 member(s) differ from OLD's, but their version pair in the package is not newer than OLD's, so the "
       "application would pass them over: \"a.txt\" (1.5 in the package, 1.7 in OLD)"},
      {"a nameless member",
       {a},
       {a2, Member("hidden.txt", Text("h"), false, 5)},
       1,
       1,
       1,
       5,
       {},
       1,
       "NEW holds 1 member(s) to be packed that neither list file names",
       std::string("a.txt") + '\0'},
      {"a new major, its minor not above",
       {a},
       {Member("a.txt", Text("a2"), true, 0, 2)},
       1,
       9,
       2,
       0,
       {},
       1,
       "NEW's minor 0 is not above OLD's minor 9"},
      {"a step above NEW's minor", {a}, {a2}, 1, 1, 1, 5, {"--step", "6"}, 2, "above the package's minor 5"},
      {"a step not above OLD's minor", {a}, {a2}, 1, 3, 1, 5, {"--step", "3"}, 2, "not above OLD's minor 3"},
      {"a step with a folder", {a}, {a2}, 1, 1, 1, 5, {"--step", "5=dir"}, 2, "takes the step's minor alone"},
      {"a version of its own", {a}, {a2}, 1, 1, 1, 5, {"--version", "1.5"}, 2, "the package takes NEW's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Build(dir / "old.rpq", c.oldMajor, c.oldMinor, c.oldMembers);
    Build(dir / "new.rpq", c.newMajor, c.newMinor, c.newMembers, c.newList);
    std::vector<std::string> args{"pack",   dir / "itemspatch", "--target", "items.rpq",
                                  "--from", dir / "old.rpq",    "--to",     dir / "new.rpq"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const RpqResult run = RunRpq(args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // Not even the empty folder may be made, so the refusal has to come before the output is
    // begun.
    EXPECT_FALSE(std::filesystem::exists(dir / "itemspatch"));
  }
  // Without --to, and a --target that the table lacks, which the refusal lists.
  TempDir dir;
  Build(dir / "old.rpq", 1, 1, {a});
  EXPECT_EQ(RunRpq({"pack", dir / "p", "--target", "items.rpq", "--from", dir / "old.rpq"}).exitCode, 2);
  // OLD also stands in for NEW, which would be refused with exit code 1 as not newer. Getting 2
  // shows that the unknown target is reported first.
  const RpqResult unknown =
      RunRpq({"pack", dir / "p", "--target", "item.rpq", "--from", dir / "old.rpq", "--to", dir / "old.rpq"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("(Items.rpq, items.rpq, ui007e_00.rpq, ui007f_01.rpq, ui025_02.rpq, Model.rpq, "
                             "Object.rpq or minimap.rpq)"),
            std::string::npos)
      << unknown.err;
}

}  // namespace
}  // namespace pellorin::test
