// What an archive's first 48 bytes say of it to a journal: as found, as stamped, marked by
// this journal (whole, or torn in the mark's writing or removal), or another file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ArchiveTestUtil.h"
#include "archive/JournalFormat.h"

namespace pellorin {
namespace {

using namespace test;

ArchiveHead HeadOf(const ArchiveImage& image) {
  const Bytes bytes = image.Bytes();
  ArchiveHead head{};
  std::copy_n(bytes.begin(), kArchiveHeadSize, head.begin());
  return head;
}

TEST(JournalFormat, TheArchiveHeadIsJudgedByTheFoundHeadTheStampAndTheMark) {
  ArchivePlan plan;
  plan.hashTableSize = 16;
  plan.versionMajor = plan.versionMinor = 1;
  plan.members = {Member("a.dat", Pattern(300, 1))};
  JournalHead journal;
  journal.foundHead = HeadOf(Build(plan));
  const auto encoded = EncodeJournalHead(journal);
  journal = *DecodeJournalHead(encoded);
  plan.members.push_back(Member("b.dat", Pattern(200, 2)));
  plan.versionMinor = 2;
  const ArchiveHead stamped = HeadOf(Build(plan));
  HeaderBytes stamp{};
  std::copy(stamped.begin() + kPreambleSize, stamped.end(), stamp.begin());
  const PreambleBytes mark = ArchiveMark(journal);
  const ArchiveHead& found = journal.foundHead;

  auto with = [](ArchiveHead head, std::size_t at, std::span<const std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), head.begin() + static_cast<std::ptrdiff_t>(at));
    return head;
  };
  using State = JournalArchiveState;
  struct Case {
    const char* what;
    ArchiveHead head;
    bool withStamp;
    State expected;
  };
  std::vector<Case> cases = {
      {"the head found", found, true, State::AsFound},
      {"the head stamped", stamped, true, State::Stamped},
      {"the head stamped, unknown to a journal without its stamp record", stamped, false, State::Other},
      {"marked, the header found", with(found, 0, mark), true, State::Marked},
      {"marked, the header stamped", with(stamped, 0, mark), true, State::Marked},
      {"marked, any header", with(with(found, 0, mark), 12, B("torn")), false, State::Marked},
      {"the found preamble with another header", with(found, 12, B("torn")), true, State::Other},
      {"another journal's mark", with(found, 0, ArchiveMark(JournalHead{})), true, State::Other},
  };
  // Torn in the mark's writing (its first bytes over the found preamble; its first three are
  // the same "RPQ") and in its removal (the found preamble's first bytes over it).
  for (std::size_t n = 1; n < kPreambleSize; ++n) {
    cases.push_back({"the mark's first bytes", with(found, 0, std::span(mark).first(n)), false,
                     n < 4 ? State::AsFound : State::Marked});
    cases.push_back({"the found preamble's first bytes over the mark",
                     with(with(stamped, 0, mark), 0, std::span(found).first(n)), true, State::Marked});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(StateOfArchive(journal, c.withStamp ? std::optional(stamp) : std::nullopt, c.head), c.expected) << c.what;
  }
  // A journal that found no archive's preamble is no journal of an update.
  JournalHead odd = journal;
  odd.foundHead[3] = 0;
  EXPECT_EQ(StateOfArchive(odd, std::nullopt, odd.foundHead), State::Other);
}

}  // namespace
}  // namespace pellorin
