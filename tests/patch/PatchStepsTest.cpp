/*
 * Checks which minor versions a PatchPlan visits when an archive is brought up to a package, and
 * which entries belong to each visit. A helper turns lists of minors into entries, runs the plan
 * and copies its steps into comparable values. Tables of small cases fix the edge behaviour, and a
 * large falling list checks order and grouping at scale.
 */
#include "patch/PatchSteps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellorin {
namespace {

// The entries are indexes into the list given to the plan, not minors.
struct Visit {
  std::uint32_t minor;
  std::vector<std::uint32_t> entries;
  bool operator==(const Visit&) const = default;
};

std::vector<Visit> Plan(const std::vector<std::uint32_t>& minors, std::uint32_t archiveMinor, std::uint32_t packageMinor) {
  std::vector<PatchEntry> entries(minors.size());
  for (std::size_t i = 0; i < minors.size(); ++i) {
    entries[i].versionMinor = minors[i];
    entries[i].versionMajor = 100 - static_cast<std::uint32_t>(i);  // majors never choose steps
  }
  const PatchPlan plan(entries, archiveMinor, packageMinor);
  std::vector<Visit> visits;
  // The indexes are copied into vectors, so the result stays valid after the local plan and
  // entries are gone.
  for (const PatchStep& step : plan.Steps()) visits.push_back({step.minor, {step.entries.begin(), step.entries.end()}});
  return visits;
}

std::string Show(const std::vector<Visit>& visits) {
  std::string text;
  for (const Visit& visit : visits) {
    text += std::to_string(visit.minor) + ":[";
    for (std::uint32_t i : visit.entries) text += std::to_string(i) + " ";
    text += "] ";
  }
  return text;
}

TEST(PatchStepsTest, StepsAreVisitedAsThePassLoopVisitsThem) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> minors;
    std::uint32_t archiveMinor, packageMinor;
    std::vector<Visit> expected;
  };
  // The expectations fit one loop: from the archive's minor, go to the next larger entry minor, or
  // to the package minor if that is smaller or none is left. It stops at the package minor or at
  // the largest entry minor, which counts as 0 without entries. So {3, 5} from 1 towards 8 ends at
  // 5, while {1, 5, 2} from 6 still visits 8.
  const std::vector<Case> cases{
      {"usual package", {3, 5, 5}, 1, 5, {{3, {0}}, {5, {1, 2}}}},
      {"entries of a step stay in file order", {5, 3, 5, 3, 4}, 1, 5, {{3, {1, 3}}, {4, {4}}, {5, {0, 2}}}},
      {"ends early at the largest entry minor", {3, 5}, 1, 8, {{3, {0}}, {5, {1}}}},
      {"package step visited when no entry minor lies between", {1, 5, 2}, 6, 8, {{8, {}}}},
      {"empty package on an archive at minor 0", {}, 0, 4, {}},
      {"empty package on an archive above minor 0", {}, 2, 4, {{4, {}}}},
      {"package minor not above the archive's", {3, 9}, 50, 3, {}},
      {"entries at or below the archive minor are skipped", {1, 2, 3, 4}, 2, 4, {{3, {2}}, {4, {3}}}},
      {"entries above the package minor are never written", {2, 9, 4}, 1, 4, {{2, {0}}, {4, {2}}}},
      {"entries above the package minor keep the loop going", {9}, 1, 4, {{4, {}}}},
      {"minors at the top of the range",
       {0xFFFFFFFE, 0xFFFFFFFF},
       0xFFFFFFFD,
       0xFFFFFFFF,
       {{0xFFFFFFFE, {0}}, {0xFFFFFFFF, {1}}}},
  };
  for (const Case& c : cases) {
    const std::vector<Visit> visits = Plan(c.minors, c.archiveMinor, c.packageMinor);
    EXPECT_EQ(visits, c.expected) << c.what << ": got " << Show(visits);
  }
}

TEST(PatchStepsTest, ManyStepsAreEachVisitedOnceInRisingOrder) {
  std::vector<std::uint32_t> minors;
  for (std::uint32_t i = 0; i < 2000; ++i) minors.push_back(2000 - i / 2);  // 1001..2000, twice each, falling
  const std::vector<Visit> visits = Plan(minors, 1000, 2000);
  ASSERT_EQ(visits.size(), 1000u);
  for (std::uint32_t k = 0; k < visits.size(); ++k) {
    const std::uint32_t minor = 1001 + k;
    EXPECT_EQ(visits[k].minor, minor);
    // Minors fall by one every two entries, so minor 1001 belongs to entries 1998 and 1999, and
    // minor 2000 to entries 0 and 1.
    const std::uint32_t first = (2000 - minor) * 2;
    EXPECT_EQ(visits[k].entries, (std::vector<std::uint32_t>{first, first + 1}));
  }
}

}  // namespace
}  // namespace pellorin
