/*
 * Checks the hash table and HashName against fixed values, then against a short name computed by
 * hand. The table is read as rows of 256 words, the row depending on the kind of hash asked for.
 */
#include "archive/NameHash.h"

#include <gtest/gtest.h>

#include "ArchiveTestUtil.h"

namespace pellorin {
namespace {

using test::Crypt;

TEST(CryptTable, HoldsTheKnownValues) {
  const CryptTable& t = Crypt();
  EXPECT_EQ(t[0], 0x55C636E2u);
  EXPECT_EQ(t[1], 0x02BE0170u);
  EXPECT_EQ(t[255], 0x708C9EECu);
  EXPECT_EQ(t[256], 0x76F8C1B1u);
  EXPECT_EQ(t[512], 0x3DF6965Du);
  EXPECT_EQ(t[1279], 0x7303286Cu);
}

TEST(HashName, KnownNames) {
  struct Case {
    std::string_view name;
    std::uint32_t a, b, c;
  };
  const Case cases[] = {
      {"(listfile)", 0x5F3DE859u, 0xFD657910u, 0x4E9B98A7u},
      {"abc", 0xF434F751u, 0xAAB2C1A5u, 0x34300855u},
      {"ABC", 0xF434F751u, 0xAAB2C1A5u, 0x34300855u},
      {"", 0x7FED7FEDu, 0x7FED7FEDu, 0x7FED7FEDu},
  };
  // "abc" and "ABC" share their three values because letter case is folded, and the empty name
  // gives the starting value 0x7FED7FED for every kind, as no byte is mixed in.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(HashName(Crypt(), c.name, 0), c.a);
    EXPECT_EQ(HashName(Crypt(), c.name, 1), c.b);
    EXPECT_EQ(HashName(Crypt(), c.name, 2), c.c);
  }
  EXPECT_EQ(HashName(Crypt(), "(listfile)", 0) & 1023, 89u);
}

TEST(HashName, FoldsOnlyLowerCaseLetters) {
  // 0x5B-0x60 and 0x7B-0x7F are not letters: "{" is not "[" and "`" is not "@".
  EXPECT_NE(HashName(Crypt(), "a{b", 0), HashName(Crypt(), "a[b", 0));
  EXPECT_NE(HashName(Crypt(), "`", 1), HashName(Crypt(), "@", 1));
  EXPECT_EQ(HashName(Crypt(), "Data\\Items.TXT", 2), HashName(Crypt(), "data\\items.txt", 2));
}

TEST(HashName, StopsAtAnEmbeddedNul) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the bytes after the NUL in the view; without it the view itself would end
  // at "abc" and the test would prove nothing.
  EXPECT_EQ(HashName(Crypt(), "abc\0def"sv, 0), HashName(Crypt(), "abc", 0));
}

// Worked by hand from the table: "\xC8A" through rows 4, 0 and 1 for kinds 0, 1 and 2.
TEST(HashName, HighBytesReadRowFourForKindZeroAndCountAsNegative) {
  const CryptTable& t = Crypt();
  const std::uint32_t h0 = 0x7FED7FED, s0 = 0xEEEEEEEE;
  struct Case {
    std::uint32_t kind;
    std::size_t row;
  };
  // The rows follow from the index kind * 256 - 56: 456 for kind 2 is entry 200 of row 1, and 200
  // for kind 1 is entry 200 of row 0. For kind 0 the entry is 1224, again entry 200, in row 4.
  for (const Case& c : {Case{0, 4}, Case{1, 0}, Case{2, 1}}) {
    SCOPED_TRACE(c.kind);
    // "\xC8A": 0xC8 takes part as -56, then 'A'.
    const std::uint32_t h1 = t[c.row * 256 + 0xC8] ^ (h0 + s0);
    const std::uint32_t s1 = s0 * 33 + h1 - 56 + 3;
    const std::uint32_t h2 = t[c.kind * 256 + 'A'] ^ (h1 + s1);
    // The literal is split because "\xC8A" would take the A as another hex digit.
    EXPECT_EQ(HashName(Crypt(),
                       "\xC8"
                       "A",
                       c.kind),
              h2);
    EXPECT_EQ(HashName(Crypt(),
                       "\xC8"
                       "a",
                       c.kind),
              h2);
  }
}

}  // namespace
}  // namespace pellorin
