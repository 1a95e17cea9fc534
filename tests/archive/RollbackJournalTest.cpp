// The journal of an update, seen from the archive object: which old bytes it saves and when,
// and how the transaction ends as the object is stamped, closed or destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "ArchiveTestUtil.h"
#include "JournalTestUtil.h"
#include "archive/RPQ.h"
#include "common/FaultInjection.h"
#include "common/WatchedHost.h"
#include "platform/WinPath.h"

namespace pellorin {
namespace {

using namespace test;

std::int32_t Offer(RPQ& rpq, std::string_view name, const Bytes& stored, std::uint32_t minor = 5) {
  return rpq.UpdateFile(name, stored.data(), static_cast<std::uint32_t>(stored.size()),
                        static_cast<std::uint32_t>(stored.size()), 1, 2, minor);
}

// member.dat and other.dat at (1, 1), the list file last.
ArchivePlan Plan() {
  ArchivePlan plan;
  plan.hashTableSize = 16;
  plan.versionMajor = plan.versionMinor = 1;
  plan.members = {Member("first.txt", B("first")), Member("member.dat", Pattern(400, 1), true, 1, 1),
                  Member("other.dat", Pattern(300, 2), true, 1, 1)};
  return plan;
}

TEST(RollbackJournal, EachOldByteInUseIsSavedOnceBeforeItIsOverwritten) {
  TempDir dir;
  const std::string path = BuildFile(dir, Plan());
  const Bytes before = ReadFile(path);
  const std::string journal = path + ".journal";
  RPQ rpq;
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  const RPQBlockEntry list = *rpq.FindBlock("(listfile)");
  const RPQBlockEntry member = *rpq.FindBlock("member.dat");
  ASSERT_GT(rpq.BeginUpdate(), 0);

  // At once: the head in the journal's own, and the list file's data with the tables behind
  // it to the old end; the archive is marked.
  auto slice = [&](std::uint32_t position, std::size_t size) {
    return Bytes(before.begin() + position, before.begin() + static_cast<std::ptrdiff_t>(position + size));
  };
  std::vector<SavedRecord> expected = {{list.fileOffset, slice(list.fileOffset, before.size() - list.fileOffset)}};
  JournalContents saved = ReadJournal(journal);
  EXPECT_EQ(saved.archiveLength, before.size());
  EXPECT_EQ(Bytes(saved.foundHead.begin(), saved.foundHead.end()), slice(0, kArchiveHeadSize));
  EXPECT_EQ(U32(ReadFile(path), 0), kArchiveMarkMagic);
  EXPECT_EQ(saved.records, expected);
  EXPECT_EQ(saved.wholeLength, ReadFile(journal).size());

  // New members over the list file and past the old end need nothing more.
  ASSERT_EQ(Offer(rpq, "new.bin", Pattern(3000, 3)), RPQ_OK);
  EXPECT_EQ(ReadJournal(journal).records, expected);

  // A replacement in place saves the bytes it overwrites, once; the same member again, or a
  // member added by this update, saves nothing more.
  const Bytes smaller = Compressed(B("smaller"));
  ASSERT_EQ(Offer(rpq, "member.dat", smaller, 5), RPQ_OK);
  expected.push_back({member.fileOffset, slice(member.fileOffset, smaller.size())});
  EXPECT_EQ(ReadJournal(journal).records, expected);
  ASSERT_EQ(Offer(rpq, "member.dat", Compressed(B("small")), 6), RPQ_OK);
  ASSERT_EQ(Offer(rpq, "new.bin", Pattern(100, 4)), RPQ_OK);
  ASSERT_EQ(rpq.Commit(), RPQ_OK);
  saved = ReadJournal(journal);
  EXPECT_EQ(saved.records, expected);
  EXPECT_EQ(saved.wholeLength, ReadFile(journal).size());
  EXPECT_FALSE(saved.stamp.has_value());

  // The stamp after Commit ends the transaction, and takes the mark away.
  ASSERT_EQ(rpq.SetVersion(2, 6), RPQ_OK);
  EXPECT_FALSE(FileExists(journal));
  const Bytes stamped = ReadFile(path);
  EXPECT_EQ(U32(stamped, 0), kRPQMagic);
  EXPECT_EQ(U32(stamped, 4), kRPQHeaderTag);
}

TEST(RollbackJournal, TheTransactionEndsAsTheObjectLeavesIt) {
  struct Case {
    const char* what;
    std::function<void(RPQ&)> act;  // after BeginUpdate and one new member
    bool kept;                      // the file holds the new member afterwards
    std::uint32_t minor;            // the archive's version minor afterwards
  };
  const std::vector<Case> cases = {
      {"closed before Commit: rolled back", [](RPQ& rpq) { rpq.Close(); }, false, 1},
      {"closed after Commit, not stamped: kept unstamped, so the package applies again",
       [](RPQ& rpq) {
         ASSERT_EQ(rpq.Commit(), RPQ_OK);
         rpq.Close();
       },
       true, 1},
      {"stamped after Commit",
       [](RPQ& rpq) {
         ASSERT_EQ(rpq.Commit(), RPQ_OK);
         ASSERT_EQ(rpq.SetVersion(2, 5), RPQ_OK);
       },
       true, 5},
      {"another update after an unstamped Commit keeps the first",
       [](RPQ& rpq) {
         ASSERT_EQ(rpq.Commit(), RPQ_OK);
         ASSERT_GT(rpq.BeginUpdate(), 0);
         ASSERT_EQ(Offer(rpq, "second.bin", B("second")), RPQ_OK);
         rpq.Close();  // rolls the second back only
       },
       true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = BuildFile(dir, Plan());
    const Bytes before = ReadFile(path);
    {
      RPQ rpq;
      ASSERT_EQ(rpq.Open(path), RPQ_OK);
      ASSERT_GT(rpq.BeginUpdate(), 0);
      ASSERT_EQ(Offer(rpq, "new.bin", Pattern(2000, 5)), RPQ_OK);
      c.act(rpq);
    }
    EXPECT_FALSE(FileExists(path + ".journal"));
    if (!c.kept) {
      EXPECT_EQ(ReadFile(path), before);
    }
    RPQ reopened;
    ASSERT_EQ(reopened.Open(path), RPQ_OK);
    EXPECT_EQ(reopened.FindBlock("new.bin") != nullptr, c.kept);
    EXPECT_EQ(reopened.FindBlock("second.bin"), nullptr);
    std::uint32_t major = 0, minor = 0;
    reopened.GetVersion(major, minor);
    EXPECT_EQ(minor, c.minor);
  }
}

TEST(RollbackJournal, AStampOnItsOwnIsATransactionOfItsOwn) {
  TempDir dir;
  const std::string path = BuildFile(dir, Plan());
  RPQ rpq;
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  ArmWriteFault({WriteFault::Kind::Count});
  ASSERT_EQ(rpq.SetVersion(7, 8), RPQ_OK);
  // The journal's head, the mark, the header, the stamp record, the preamble over the mark.
  EXPECT_EQ(WritesSinceArmed(), 5u);
  DisarmWriteFault();
  EXPECT_FALSE(FileExists(path + ".journal"));
  const Bytes file = ReadFile(path);
  EXPECT_EQ(U32(file, 12), 7u);
  EXPECT_EQ(U32(file, 16), 8u);
}

// The removal of the journal is the commit point only once its folder is synced after it: a
// power cut could otherwise bring the journal back. (Its recovery would find the update
// stamped and keep it, so no power-cut table sees that sync go; this order does.)
TEST(RollbackJournal, TheJournalsRemovalIsSyncedInItsFolderBeforeTheStampReturns) {
  struct Steps final : FileEvents {
    std::vector<std::string> seen;
    void Opened(HostFile*, const std::string&, bool) override {}
    void Closed(HostFile*) override {}
    std::uint32_t BeforeWrite(HostFile*, std::uint64_t, std::uint32_t count) override { return count; }
    void AfterWrite(HostFile*, std::uint64_t, std::span<const std::uint8_t>) override {}
    void BeforeTruncate(HostFile*) override {}
    void Synced(HostFile*) override {}
    void Created(const std::string&) override {}
    void BeforeRemove(const std::string& path) override { seen.push_back("remove " + path); }
    void BeforeRename(const std::string&, const std::string&) override {}
    void FolderSynced(const std::string& folder) override { seen.push_back("sync " + folder); }
    void CreatedUnnamed(const std::string&) override {}
    void BeforeLink(const std::string&, const std::string&) override {}
  };
  TempDir dir;
  const std::string path = BuildFile(dir, Plan());
  const std::string journal = OneSpelling(path + ".journal");
  RPQ rpq;
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  ASSERT_GT(rpq.BeginUpdate(), 0);
  ASSERT_EQ(Offer(rpq, "member.dat", Compressed(B("smaller"))), RPQ_OK);
  ASSERT_EQ(rpq.Commit(), RPQ_OK);
  Steps steps;
  WatchFileEvents(&steps);
  const std::int32_t stamped = rpq.SetVersion(2, 6);
  WatchFileEvents(nullptr);
  ASSERT_EQ(stamped, RPQ_OK);
  const auto removed = std::find(steps.seen.begin(), steps.seen.end(), "remove " + journal);
  ASSERT_NE(removed, steps.seen.end());
  EXPECT_NE(std::find(removed, steps.seen.end(), "sync " + ExtractFilePath(journal)), steps.seen.end());
}

// A committed update whose stamp or keeping fails at any of its writes is rolled back whole,
// and the object writes nothing more: no call on it starts or ends an update again.
TEST(RollbackJournal, AStampThatFailsAfterCommitUndoesTheUpdateAndEndsTheObjectsWrites) {
  TempDir dir;
  const std::string path = BuildFile(dir, Plan());
  const Bytes before = ReadFile(path);
  auto committed = [&](RPQ& rpq) {
    ASSERT_EQ(rpq.Open(path), RPQ_OK);
    ASSERT_GT(rpq.BeginUpdate(), 0);
    ASSERT_EQ(Offer(rpq, "new.bin", Pattern(2000, 5)), RPQ_OK);
    ASSERT_EQ(rpq.Commit(), RPQ_OK);
  };
  std::uint64_t stampWrites = 0;
  {
    RPQ rpq;
    committed(rpq);
    ArmWriteFault({WriteFault::Kind::Count});
    ASSERT_EQ(rpq.SetVersion(2, 5), RPQ_OK);
    stampWrites = WritesSinceArmed();
    DisarmWriteFault();
  }
  ASSERT_GT(stampWrites, 0u);
  for (std::uint64_t n = 1; n <= stampWrites; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    WriteFile(path, before);
    RPQ rpq;
    committed(rpq);
    ArmWriteFault({WriteFault::Kind::Fail, n});
    EXPECT_EQ(rpq.SetVersion(2, 5), RPQ_WRITE_FAILED);
    DisarmWriteFault();
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(FileExists(path + ".journal"));
    const std::array<RPQ::Offer, 1> offers{{{"late.bin", 4, 2, 5}}};
    EXPECT_EQ(rpq.BeginUpdate(), RPQ_WRITE_FAILED);
    EXPECT_EQ(Offer(rpq, "late.bin", B("late")), RPQ_WRITE_FAILED);
    EXPECT_EQ(rpq.ProtectOffers(offers), RPQ_WRITE_FAILED);
    EXPECT_EQ(rpq.Commit(), RPQ_WRITE_FAILED);
    EXPECT_EQ(rpq.SetVersion(2, 6), RPQ_WRITE_FAILED);
    EXPECT_FALSE(rpq.Updating());
    rpq.Close();
    EXPECT_EQ(ReadFile(path), before);
  }
}

// Two openers of one archive: the second must not take the first one's live journal for
// the leftover of an update cut short.
TEST(RollbackJournal, AJournalOfAnUpdateUnderWayIsLeftToIt) {
  TempDir dir;
  const std::string path = BuildFile(dir, Plan());
  RPQ updating;
  ASSERT_EQ(updating.Open(path), RPQ_OK);
  ASSERT_GT(updating.BeginUpdate(), 0);
  ASSERT_EQ(Offer(updating, "new.bin", Pattern(2000, 5)), RPQ_OK);
  RPQ other;
  EXPECT_EQ(other.Open(path), RPQ_IN_USE);
  EXPECT_TRUE(FileExists(path + ".journal"));
  ASSERT_EQ(updating.Commit(), RPQ_OK);
  ASSERT_EQ(updating.SetVersion(2, 5), RPQ_OK);
  ASSERT_EQ(other.Open(path), RPQ_OK);
  EXPECT_NE(other.FindBlock("new.bin"), nullptr);
}

TEST(RollbackJournal, AnArchiveWhoseFolderTakesNoJournalIsNotUpdated) {
  TempDir dir;
  const std::string path = BuildFile(dir, Plan());
  const Bytes before = ReadFile(path);
  // A journal name that is taken by a folder cannot be created.
  MakeDirs(path + ".journal/x");
  RPQ rpq;
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  EXPECT_EQ(rpq.BeginUpdate(), RPQ_WRITE_FAILED);
  EXPECT_FALSE(rpq.Updating());
  EXPECT_EQ(rpq.SetVersion(2, 5), RPQ_WRITE_FAILED);
  EXPECT_EQ(ReadFile(path), before);
}

}  // namespace
}  // namespace pellorin
