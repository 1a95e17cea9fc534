// The streaming writer lays an archive out as the builder does: the same plan gives the same
// file, and a writer that does not finish leaves the old file as it was.
#include "archive/ArchiveStreamWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ArchiveTestUtil.h"

namespace pellorin {
namespace {

using test::Bytes;
using test::ReadFile;
using test::TempDir;

// Every seventh byte follows its index, cut to eight bits, with six q between, so the content
// repeats enough to pack yet changes along its length.
ArchiveMember Member(std::string name, std::size_t size, bool compressed) {
  ArchiveMember m;
  m.name = std::move(name);
  for (std::size_t i = 0; i < size; ++i) m.content.push_back(static_cast<std::uint8_t>(i % 7 == 0 ? i : 'q'));
  m.compressed = compressed;
  m.versionMajor = 1;
  m.versionMinor = 4;
  return m;
}

ArchivePlan BasePlan() {
  ArchivePlan plan;
  plan.hashTableSize = 8;
  plan.versionMajor = 1;
  plan.versionMinor = 4;
  // One packed, one empty and one stored member, so each layout below is tried with all three
  // kinds.
  plan.members = {Member("a\\one.txt", 3000, true), Member("two.bin", 0, false), Member("Three.DAT", 900, false)};
  return plan;
}

TEST(ArchiveStreamWriter, WritesTheBuildersBytesForEveryLayout) {
  struct Case {
    const char* what;
    void (*change)(ArchivePlan&);
  };
  const Case cases[] = {
      {"the default layout", [](ArchivePlan&) {}},
      {"a ring that wraps", [](ArchivePlan& p) { p.blockRingStart = 6; }},
      {"a gap before the data", [](ArchivePlan& p) { p.dataStart = 4096; }},
      {"a list text of its own, stored",
       [](ArchivePlan& p) {
         // The text names no member of the plan and has no closing zero, so both writers must take
         // it as given.
         p.listText = std::string("x\ry", 3);
         p.listFileCompressed = false;
       }},
      {"no list file", [](ArchivePlan& p) { p.listFile = false; }},
  };
  for (const Case& c : cases) {
    ArchivePlan plan = BasePlan();
    c.change(plan);
    TempDir dir;
    const std::string path = dir / "out.rpq";
    std::string error;
    // The writer is told the number of members before the first Add. The members then follow in
    // the plan's order, because that order decides their slots and offsets.
    const std::unique_ptr<ArchiveStreamWriter> writer =
        ArchiveStreamWriter::Create(path, plan, plan.members.size(), &error);
    ASSERT_TRUE(writer) << c.what << ": " << error;
    for (const ArchiveMember& m : plan.members) ASSERT_TRUE(writer->Add(m, &error)) << c.what << ": " << error;
    ASSERT_TRUE(writer->Finish(&error)) << c.what << ": " << error;
    EXPECT_EQ(ReadFile(path), BuildArchive(plan)->Bytes()) << c.what;
  }
}

TEST(ArchiveStreamWriter, RefusesWhatTheBuilderRefusesAndLeavesTheOldFileAsItWas) {
  TempDir dir;
  const std::string path = dir / "out.rpq";
  test::WriteFile(path, "the old archive");
  ArchivePlan plan = BasePlan();
  std::string error;
  // The count alone must bring the refusal, before a member is added: seven members and the list
  // file make eight entries, and a ring of 8 holds seven.
  EXPECT_FALSE(ArchiveStreamWriter::Create(path, plan, 7, &error)) << "8 slots hold 7 entries, the list file too many";
  EXPECT_EQ(error, "8 members do not fit a ring of 8");
  {
    // The enclosing block ends the writer's life without Finish, which has to happen before the
    // checks below look at the folder.
    const std::unique_ptr<ArchiveStreamWriter> writer = ArchiveStreamWriter::Create(path, plan, 2, &error);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->Add(plan.members[0]));
    EXPECT_FALSE(writer->Add(plan.members[0], &error));
    EXPECT_EQ(error, "the name a\\one.txt is given twice");
  }
  // The new bytes went to a temporary file beside it, which went with the writer.
  EXPECT_EQ(test::ReadText(path), "the old archive");
  // The one entry is out.rpq itself, so neither the refused Create nor the unfinished writer left
  // a file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace pellorin
