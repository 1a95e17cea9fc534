// Linux only: rpq kit init on Linux makes kits for the players' Windows. It takes a Windows
// build of the program wherever it finds one, installed beside rpq or built in the checkout,
// and the Linux program only when there is none, saying that the kit is then for this host only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/RunRpq.h"

namespace pellorin::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHostOnly = "rpq: warning: the kit holds the program for this host only, \"";

TEST(RpqKit, KitInitOnLinuxTakesAWindowsBuildWheneverOneIsFound) {
  const fs::path buildDir = getenv("PELLORIN_BUILD_DIR");
  struct Case {
    const char* what;
    std::string rpq;                    // where the copy of rpq runs from, below the case's folder
    std::vector<std::string> programs;  // the programs laid out beside it, below the case's folder
    std::string inKit;                  // the program the kit then holds; "" when none is found
    bool hostOnly;
  };
  const std::vector<Case> cases{
      {"installed: both programs",
       "prefix/bin/rpq",
       {"prefix/share/pellorin/kit/Pellorin", "prefix/share/pellorin/kit/Pellorin.exe"},
       "Pellorin.exe",
       false},
      {"installed: the Linux program only", "prefix/bin/rpq", {"prefix/share/pellorin/kit/Pellorin"}, "Pellorin", true},
      // As the checkout lays out its build folders: the Windows build's program beside this one's.
      {"built: both programs",
       "build/default/tools/rpq/rpq",
       {"build/default/src/app/Pellorin", "build/windows-i686/src/app/Pellorin.exe"},
       "Pellorin.exe",
       false},
      {"built: the Linux program only", "build/default/tools/rpq/rpq", {"build/default/src/app/Pellorin"}, "Pellorin", true},
      {"none", "prefix/bin/rpq", {}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The build tree's layout holds only for a build in the checkout's build folder.
    if (c.rpq.starts_with("build/") && buildDir.parent_path().filename() != "build") continue;
    TempDir dir;
    fs::create_directories(fs::path(dir / c.rpq).parent_path());
    fs::copy_file(RpqPath(), dir / c.rpq);
    for (const std::string& program : c.programs) WriteFile(dir / program, Text(program));

    const std::string kit = dir / "kit";
    const RpqResult made = RunProgram(dir / c.rpq, {"kit", "init", kit});
    if (c.inKit.empty()) {
      EXPECT_EQ(made.exitCode, 1);
      EXPECT_NE(made.err.find("; name it with --program"), std::string::npos) << made.err;
      EXPECT_FALSE(fs::exists(kit));
      continue;
    }
    EXPECT_EQ(made.exitCode, 0) << made.err;
    for (const std::string& program : c.programs) {
      const std::string name = fs::path(program).filename().string();
      if (name == c.inKit) EXPECT_EQ(ReadFile(kit + "/" + name), Text(program));
      else EXPECT_FALSE(fs::exists(kit + "/" + name)) << name;
    }
    EXPECT_EQ(made.err.starts_with(kHostOnly), c.hostOnly) << made.err;
  }
}

}  // namespace
}  // namespace pellorin::test
