// How rpq shows names and paths: control bytes escaped, one separator in a path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShownText.h"
#include "platform/WinPath.h"

namespace pellorin::rpq {
namespace {

TEST(ShownText, ControlBytesAreEscapedAndEverythingElseKept) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases{
      {"data\\items.txt", "data\\items.txt"},
      {"a\x1b[2Jb", "a\\x1b[2Jb"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7f"},
      {"line\nend\r", "line\\x0aend\\x0d"},
      // U+009B in UTF-8, which some terminals take for the start of a control sequence.
      {"c1\xc2\x9b"
       "1m",
       "c1\\xc2\\x9b1m"},
      // Code page 950 (a lead byte and its trail) and UTF-8 text are shown as they are.
      {"\xa4\x40\xc2\xa0\xe6\x9b\xb4", "\xa4\x40\xc2\xa0\xe6\x9b\xb4"},
      // A lead byte at the very end.
      {"end\xc2", "end\xc2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(EscapedText(c.text), c.shown);
  }
  EXPECT_EQ(EscapedText("box\ntext\x1b", true), "box\ntext\\x1b");
}

TEST(ShownText, APathHasOneSeparatorThroughout) {
  const bool windows = kPathSeparator == '\\';
  struct Case {
    std::string path;
    std::string onLinux;
    std::string onWindows;
  };
  const std::vector<Case> cases{
      {"game/music/a.ogg", "game/music/a.ogg", "game\\music\\a.ogg"},
      {"Z:\\tmp\\ux\\wsess\\../share/pellorin/kit", "Z:\\tmp\\ux\\wsess\\../share/pellorin/kit",
       "Z:\\tmp\\ux\\wsess\\..\\share\\pellorin\\kit"},
      // A trailing separator on a folder, and a name joined to it with another.
      {"game//readme.txt", "game/readme.txt", "game\\readme.txt"},
      {"C:\\game\\/sollowen", "C:\\game\\/sollowen", "C:\\game\\sollowen"},
      {"game///", "game/", "game\\"},
      // The two at the start of a network path stay.
      {"\\\\server\\share\\\\x", "\\\\server\\share\\\\x", "\\\\server\\share\\x"},
      {"//srv/x", "//srv/x", "\\\\srv\\x"},
      // A backslash is part of a Linux name.
      {"a\\\\b", "a\\\\b", "a\\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(OneSeparator(c.path), windows ? c.onWindows : c.onLinux);
  }
  EXPECT_EQ(ShownPath("game//a\x1b"), windows ? "game\\a\\x1b" : "game/a\\x1b");
}

}  // namespace
}  // namespace pellorin::rpq
