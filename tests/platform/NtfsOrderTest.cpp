#include "platform/NtfsOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pellorin {
namespace {

TEST(NtfsOrder, EachUnitIsUpperCasedByTheSimpleMapping) {
  struct Case {
    char16_t unit, upper;
  };
  const Case cases[] = {
      {u'a', u'A'},           {u'Z', u'Z'},           {u'\u00E9', u'\u00C9'},  // é
      {u'\u00FF', u'\u0178'},                                                  // ÿ, far from its capital
      {u'\u00DF', u'\u00DF'},                          // ß: no simple mapping (its full one is "SS")
      {u'\u0131', u'I'},                               // dotless i
      {u'\u03C2', u'\u03A3'}, {u'\u03C3', u'\u03A3'},  // both sigmas
      {u'\u0101', u'\u0100'}, {u'\u0100', u'\u0100'},  // a run of pairs
      {u'\u1F80', u'\u1F88'},                          // a simple mapping where the full one is two characters
      {u'\uFF5A', u'\uFF3A'},                          // fullwidth z
      {u'\u4E2D', u'\u4E2D'},                          // 中: no case
      {u'\xD801', u'\xD801'}, {u'\xDC28', u'\xDC28'},  // the units of a pair stay as they are
  };
  for (const Case& c : cases) EXPECT_EQ(UpperUnit(c.unit), c.upper) << std::hex << int{c.unit};
}

TEST(NtfsOrder, NamesSortByTheirUpperCasedUtf16Units) {
  std::vector<std::string> names{
      "\xEF\xBD\x9A",      // ｚ U+FF5A: after a pair's units, though its UTF-8 comes first
      "\xF0\xA0\x80\x80",  // U+20000, units D840 DC00
      "\xC3\x89"
      "b",  // Éb
      "\xC3\xA9"
      "a",  // éa: before Éb once both are upper-cased
      "f",
  };
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return NtfsSortKey(a) < NtfsSortKey(b); });
  EXPECT_EQ(names, (std::vector<std::string>{"f",
                                             "\xC3\xA9"
                                             "a",
                                             "\xC3\x89"
                                             "b",
                                             "\xF0\xA0\x80\x80", "\xEF\xBD\x9A"}));
}

}  // namespace
}  // namespace pellorin
