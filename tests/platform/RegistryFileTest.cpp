/*
 * Checks the parser for Wine's registry files and the helpers that turn its results into text and
 * comparable key paths. Parse sends a text through ParseRegistryText into a Recorder, which files
 * values under the key reported last; the tests then look up types, raw bytes and text. A text has
 * to begin with the header line, which kHead supplies.
 */
#include "platform/RegistryFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pellorin {
namespace {

// Every key and value the parser reports.
class Recorder : public RegistrySink {
public:
  std::string arch;
  std::map<std::string, std::map<std::string, RegistryValue>> keys;

  void Arch(std::string_view a) override { arch = a; }
  bool Key(const std::string& path) override {
    // A std::map's entries stay where they are when others are added, so the pointer holds while
    // more keys come in. A path reported twice goes on filling the same entry.
    current_ = &keys[path];
    return true;
  }
  // Needs a Key call first, as current_ is null until then. A later value of the same name
  // replaces the earlier one.
  void Value(const std::string& name, RegistryValue value) override { (*current_)[name] = std::move(value); }

private:
  std::map<std::string, RegistryValue>* current_ = nullptr;
};

Recorder Parse(const std::string& text) {
  Recorder recorder;
  EXPECT_TRUE(ParseRegistryText(text, recorder));
  return recorder;
}

// Takes ints so that 0xff and character literals can stand in one list without a cast.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

const std::string kHead = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";

TEST(RegistryFile, ReadsWhatWineWrites) {
  Recorder r = Parse(kHead + "#arch=win64\n\n"
                             "[Software\\\\Morvessa\\\\Quiveran] 1700000000\n"
                             "#time=1da1b2c3d4e5f60\n"
                             "\"workpath\"=\"C:\\\\Games\\\\Quiveran\\\\\"\n"
                             "@=\"default\"\n"
                             "\"expand\"=str(2):\"%ProgramFiles%\\\\Quiveran\"\n"
                             "\"count\"=dword:0000001f\n"
                             "\"blob\"=hex:01,ff,\\\n"
                             "  10,\\\n"
                             "  7\n"
                             "\"wide\"=hex(2):41,00,42,00,00,00\n"
                             "\"empty\"=hex:\n"
                             "\"multi\"=str(7):\"a\"\n");
  EXPECT_EQ(r.arch, "win64");
  // Checked before any lookup, because operator[] would add a missing key and spoil the count.
  ASSERT_EQ(r.keys.size(), 1u);
  const auto& values = r.keys["Software\\Morvessa\\Quiveran"];
  // The #time line is no value and is not counted.
  ASSERT_EQ(values.size(), 8u);
  EXPECT_EQ(values.at("workpath").type, REG_SZ);
  EXPECT_EQ(RegistryText(values.at("workpath")), "C:\\Games\\Quiveran\\");
  // The default value, written as @, is kept under the empty name.
  EXPECT_EQ(RegistryText(values.at("")), "default");
  EXPECT_EQ(values.at("expand").type, REG_EXPAND_SZ);
  EXPECT_EQ(RegistryText(values.at("expand")), "%ProgramFiles%\\Quiveran");
  EXPECT_EQ(values.at("count").type, REG_DWORD);
  // The digits after dword: are one number, stored low byte first: 0000001f becomes 1f 00 00 00.
  EXPECT_EQ(values.at("count").data, Bytes({0x1f, 0, 0, 0}));
  EXPECT_EQ(values.at("blob").type, REG_BINARY);
  // A backslash at the end of a line carries the list on to the next, and a single digit is a
  // whole byte: 01,ff then 10 then 7.
  EXPECT_EQ(values.at("blob").data, Bytes({1, 0xff, 0x10, 7}));
  EXPECT_EQ(values.at("wide").type, REG_EXPAND_SZ);
  // hex(2) gives the type by number and the data as raw UTF-16 units, low byte first: 41 00 is A,
  // 42 00 is B, and 00 00 ends the text.
  EXPECT_EQ(RegistryText(values.at("wide")), "AB");
  EXPECT_TRUE(values.at("empty").data.empty());
  EXPECT_EQ(values.at("multi").type, REG_MULTI_SZ);
}

TEST(RegistryFile, Escapes) {
  struct Case {
    const char* stored;
    std::string text;
  };
  // \x takes up to four hex digits, so \x1F600 is U+1F60 and then "0". An octal escape takes up to
  // three, so \1011 is "A" and then "1". An unknown escape stands for its own character, and a
  // lone surrogate or a bad UTF-8 byte becomes U+FFFD.
  const Case cases[] = {
      {R"(a\\b)", "a\\b"},
      {R"(say \"hi\")", "say \"hi\""},
      {R"(\x4e2d\x6587)", "\xE4\xB8\xAD\xE6\x96\x87"},  // 中文
      {R"(\x1F600)", "\xE1\xBD\xA0"
                     "0"},                      // four hex digits at most
      {R"(\xd83d\xde00)", "\xF0\x9F\x98\x80"},  // a surrogate pair
      {R"(\xd83d!)", "\xEF\xBF\xBD!"},          // a lone surrogate
      {R"(\xg)", "xg"},
      {R"(\a\b\e\f\n\r\t\v)", "\a\b\x1B\f\n\r\t\v"},
      {R"(\101\60\1011)", "A0A1"},
      {R"(cut\0here)", "cut"},
      {R"(\q\])", "q]"},
      {"\xE6\x9B\xB4\xE6\x96\xB0", "\xE6\x9B\xB4\xE6\x96\xB0"},  // UTF-8 in the file: 更新
      {"\\\xE6\x9B\xB4", "\xE6\x9B\xB4"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    Recorder r = Parse(kHead + "[K]\n\"v\"=\"" + c.stored + "\"\n");
    ASSERT_EQ(r.keys["K"].count("v"), 1u) << c.stored;
    EXPECT_EQ(RegistryText(r.keys["K"]["v"]), c.text) << c.stored;
  }
  // Key and value names are unescaped as well, and an escaped ] does not end the key:
  // Soft\\Na\]me\x41 is read as Soft\Na]meA.
  Recorder r = Parse(kHead + R"([Soft\\Na\]me\x41] 1)" + "\n" + R"("n\"\\x"=dword:1)" + "\n");
  ASSERT_EQ(r.keys.count("Soft\\Na]meA"), 1u);
  EXPECT_EQ(r.keys["Soft\\Na]meA"].count("n\"\\x"), 1u);
}

TEST(RegistryFile, MalformedLinesAreSkipped) {
  // A bad hex value takes its continuation line down with it, so "swallowed" is not read as a
  // value. After the broken key line no key is current: "lost" is dropped and not added to Good.
  // The last line ends in a continuation with nothing after it, yet keeps its byte 01.
  Recorder r = Parse(kHead + "[Good]\r\n"
                             "\"ok\"=\"1\"\r\n"
                             "\"noequals\" \"x\"\n"
                             "\"novalue\"=\n"
                             "\"unterminated\"=\"abc\n"
                             "\"unterminatedname=\"abc\"\n"
                             "\"trailing\"=\"abc\" junk\n"
                             "\"baddword\"=dword:xyz\n"
                             "\"longdword\"=dword:123456789\n"
                             "\"badtype\"=hex(zz):01\n"
                             "\"unknown\"=quad:1\n"
                             "\"badhex\"=hex:01,zz,\\\n"
                             "  \"swallowed\"=\"continuation of the bad hex\"\n"
                             "\"longbyte\"=hex:123\n"
                             "garbage line\n"
                             "\"ok2\"=\"2\"\n"
                             "[Broken\n"
                             "\"lost\"=\"belongs to no key\"\n"
                             "[Next] 5\n"
                             "#arch=win32\n"
                             "\"ok3\"=\"3\"\n"
                             "\"last\"=hex:01,\\");
  EXPECT_EQ(r.arch, "");  // an #arch line after the first key counts for nothing
  ASSERT_EQ(r.keys.size(), 2u);
  std::vector<std::string> good;
  for (const auto& [name, value] : r.keys["Good"]) good.push_back(name);
  // The map gives the names sorted, not in the order of the file.
  EXPECT_EQ(good, (std::vector<std::string>{"ok", "ok2"}));
  ASSERT_EQ(r.keys["Next"].size(), 2u);
  EXPECT_EQ(r.keys["Next"]["last"].data, Bytes({1}));
}

TEST(RegistryFile, NeedsTheHeaderLine) {
  Recorder r;
  EXPECT_FALSE(ParseRegistryText("", r));
  EXPECT_FALSE(ParseRegistryText("REGEDIT4\n[K]\n\"v\"=\"x\"\n", r));
  EXPECT_FALSE(ParseRegistryText("WINE REGISTRY Version 1\n", r));
  // The same recorder served the refused texts, so this also shows that [K] was not reported
  // before the refusal.
  EXPECT_TRUE(r.keys.empty());
  EXPECT_TRUE(ParseRegistryText("WINE REGISTRY Version 2\r\n", r));
}

TEST(RegistryFile, NormalizedKeyPaths) {
  // Backslashes at either end go, a doubled one becomes single, and letters are upper-cased.
  EXPECT_EQ(NormalizeKeyPath("\\Software\\\\Morvessa\\Quiveran\\"), "SOFTWARE\\MORVESSA\\QUIVERAN");
  EXPECT_EQ(NormalizeKeyPath(""), "");
  EXPECT_EQ(NormalizeKeyPath("\xE6\x9B\xB4x"), "\xE6\x9B\xB4X");
}

TEST(RegistryFile, TextStopsAtTheFirstNulOrAnOddByte) {
  EXPECT_EQ(RegistryText({REG_SZ, Bytes({'a', 0, 'b', 0, 0, 0, 'c', 0})}), "ab");
  // The b has no second byte, so it is half a unit and is left out.
  EXPECT_EQ(RegistryText({REG_SZ, Bytes({'a', 0, 'b'})}), "a");
  EXPECT_EQ(RegistryText({REG_SZ, {}}), "");
}

}  // namespace
}  // namespace pellorin
