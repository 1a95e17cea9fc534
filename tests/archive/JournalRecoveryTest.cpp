// Open and a journal left beside the archive: torn anywhere while it was written, left by
// another file, or left over when the archive was replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ArchiveTestUtil.h"
#include "JournalTestUtil.h"
#include "archive/RPQ.h"

namespace pellorin {
namespace {

using namespace test;

std::int32_t Offer(RPQ& rpq, std::string_view name, const Bytes& stored, std::uint32_t minor) {
  return rpq.UpdateFile(name, stored.data(), static_cast<std::uint32_t>(stored.size()),
                        static_cast<std::uint32_t>(stored.size()), 1, 1, minor);
}

ArchivePlan Plan() {
  ArchivePlan plan;
  plan.hashTableSize = 8;
  plan.versionMajor = plan.versionMinor = 1;
  plan.members = {Member("a.dat", Pattern(60, 1), true, 1, 1), Member("b.dat", Pattern(50, 2), true, 1, 1)};
  return plan;
}

// The journal of an update that added a member past the old end and replaced both members in
// place, and the archive as that update had left it.
struct CutShort {
  Bytes journal;
  Bytes archive;
};
CutShort UpdateCutShort(const std::string& path) {
  RPQ rpq;
  EXPECT_EQ(rpq.Open(path), RPQ_OK);
  EXPECT_GT(rpq.BeginUpdate(), 0);
  EXPECT_EQ(Offer(rpq, "new.dat", Pattern(500, 3), 2), RPQ_OK);
  EXPECT_EQ(Offer(rpq, "a.dat", Compressed(B("aa")), 2), RPQ_OK);
  EXPECT_EQ(Offer(rpq, "b.dat", Compressed(B("bb")), 2), RPQ_OK);
  CutShort cut{ReadFile(path + ".journal"), ReadFile(path)};
  return cut;  // the object rolls its update back as it goes
}

// Every length at which writing the journal can have stopped, its tail missing or zeros (a
// file system may show a grown file's unwritten blocks so after a power cut). Once the
// journal's first records are whole the archive may be marked and longer, and it is as the
// update left it where a record is whole (it may have been written over there); the archive
// was not touched elsewhere.
TEST(JournalRecovery, AJournalTornAtAnyLengthOpensTheArchiveAsBefore) {
  TempDir dir;
  const std::string path = BuildFile(dir, Plan());
  const Bytes before = ReadFile(path);
  const CutShort cut = UpdateCutShort(path);
  ASSERT_EQ(ReadFile(path), before);
  const std::string journalPath = path + ".journal";
  WriteFile(journalPath, cut.journal);
  const JournalContents contents = ReadJournal(journalPath);
  ASSERT_EQ(contents.records.size(), 3u);  // list file to the end, a.dat, b.dat
  ASSERT_EQ(contents.wholeLength, cut.journal.size());

  for (const bool zeros : {false, true}) {
    for (std::size_t length = 0; length <= cut.journal.size(); ++length) {
      SCOPED_TRACE((zeros ? "zeros after " : "cut at ") + std::to_string(length));
      Bytes archive = before;
      if (length >= contents.ends[0]) {
        std::copy_n(cut.archive.begin(), kPreambleSize, archive.begin());
        archive.insert(archive.end(), cut.archive.begin() + static_cast<std::ptrdiff_t>(before.size()),
                       cut.archive.end());
      }
      for (std::size_t i = 0; i < contents.records.size() && contents.ends[i] <= length; ++i) {
        const SavedRecord& record = contents.records[i];
        std::copy_n(cut.archive.begin() + record.position, record.old.size(), archive.begin() + record.position);
      }
      Bytes journal(cut.journal.begin(), cut.journal.begin() + static_cast<std::ptrdiff_t>(length));
      if (zeros) journal.resize(cut.journal.size(), 0);
      WriteFile(path, archive);
      WriteFile(journalPath, journal);

      RPQ rpq;
      ASSERT_EQ(rpq.Open(path), RPQ_OK);
      EXPECT_FALSE(FileExists(journalPath));
      EXPECT_FALSE(FileExists(journalPath + ".stale"));
      EXPECT_EQ(ReadFile(path), before);
    }
  }
}

TEST(JournalRecovery, AJournalOfAnotherFileIsSetAsideAndTheArchiveLeftAlone) {
  TempDir dir;
  const std::string path = BuildFile(dir, Plan());
  const CutShort cut = UpdateCutShort(path);
  // The archive was put back from elsewhere, shorter than the journal's: no update leaves that.
  ArchivePlan smaller = Plan();
  smaller.members.pop_back();
  const ArchiveImage image = Build(smaller);
  const Bytes other = image.Bytes();
  WriteFile(path, other);
  WriteFile(path + ".journal", cut.journal);
  ASSERT_LT(other.size(), ReadJournal(path + ".journal").archiveLength);
  RPQ rpq;
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  EXPECT_FALSE(FileExists(path + ".journal"));
  EXPECT_EQ(ReadFile(path + ".journal.stale"), cut.journal);
  EXPECT_EQ(ReadFile(path), other);
}

// Format 2 proved its archive by a sample that a file copied in passes, and format 1 by less:
// their journals, like those of any other format, are set aside whole and never applied.
TEST(JournalRecovery, AJournalOfAnotherFormatIsSetAsideAndNeverApplied) {
  for (const std::uint32_t format : {1u, 2u, kJournalFormat + 1}) {
    SCOPED_TRACE("format " + std::to_string(format));
    TempDir dir;
    const std::string path = BuildFile(dir, Plan());
    const Bytes before = ReadFile(path);
    Bytes journal = UpdateCutShort(path).journal;
    PutU32(journal, 4, format);
    WriteFile(path + ".journal", journal);
    RPQ rpq;
    ASSERT_EQ(rpq.Open(path), RPQ_OK);
    EXPECT_FALSE(FileExists(path + ".journal"));
    EXPECT_EQ(ReadFile(path + ".journal.stale"), journal);
    EXPECT_EQ(ReadFile(path), before);
  }
}

TEST(JournalRecovery, AnArchiveWrittenAnewTakesTheOldJournalAway) {
  TempDir dir;
  const std::string path = BuildFile(dir, Plan());
  const CutShort cut = UpdateCutShort(path);
  WriteFile(path + ".journal", cut.journal);
  ArchivePlan replacement = Plan();
  replacement.members.push_back(Member("c.dat", Pattern(900, 4)));
  const ArchiveImage image = Build(replacement);
  ASSERT_TRUE(image.WriteFile(path));
  EXPECT_FALSE(FileExists(path + ".journal"));
  RPQ rpq;
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  EXPECT_EQ(ReadFile(path), image.Bytes());
}

}  // namespace
}  // namespace pellorin
