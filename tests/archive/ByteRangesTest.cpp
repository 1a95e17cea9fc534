// The saved-ranges set of a journal: what is missing from a range, and merging.
#include "archive/ByteRanges.h"

#include <gtest/gtest.h>

namespace pellorin {
namespace {

TEST(ByteRanges, MissingIsWhatNoAddedRangeCovers) {
  ByteRanges set;
  set.Add({10, 20});
  set.Add({30, 40});
  set.Add({40, 45});  // touches: merged with the one before
  set.Add({5, 5});    // empty: nothing
  struct Case {
    ByteRange asked;
    std::vector<ByteRange> missing;
  };
  const Case cases[] = {
      {{0, 5}, {{0, 5}}},
      {{0, 10}, {{0, 10}}},
      {{0, 11}, {{0, 10}}},
      {{10, 20}, {}},
      {{12, 18}, {}},
      {{15, 35}, {{20, 30}}},
      {{0, 50}, {{0, 10}, {20, 30}, {45, 50}}},
      {{44, 46}, {{45, 46}}},
      {{45, 60}, {{45, 60}}},
      {{7, 7}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.asked.begin) + ".." + std::to_string(c.asked.end));
    EXPECT_EQ(set.Missing(c.asked), c.missing);
  }
}

TEST(ByteRanges, AnAddedRangeSwallowsTheOnesItOverlaps) {
  ByteRanges set;
  for (const ByteRange& r : {ByteRange{10, 20}, ByteRange{30, 40}, ByteRange{50, 60}}) set.Add(r);
  set.Add({15, 55});
  EXPECT_EQ(set.Missing({0, 100}), (std::vector<ByteRange>{{0, 10}, {60, 100}}));
  set.Add({0, 100});
  EXPECT_TRUE(set.Missing({0, 100}).empty());
}

}  // namespace
}  // namespace pellorin
