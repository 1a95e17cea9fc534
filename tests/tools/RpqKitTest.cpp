// rpq pack, then rpq apply-kit on a kit and an installation made by the tests, then verify:
// the headless run of the program, and its progress and messages on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KitFixture.h"
#include "RunRpq.h"
#include "platform/WinPath.h"

namespace pellorin::test {
namespace {

namespace fs = std::filesystem;

TEST(RpqKit, PackApplyKitVerify) {
  KitFixture f;
  f.Pack();

  const RpqResult run = RunRpq({"apply-kit", f.kit, f.install});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Plain lines on a file: each progress text, then the completion message.
  const std::string install = f.install + kPathSeparator;
  EXPECT_NE(run.err.find(install + "sollowen\\data\\items.rpq\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(install + "readme.txt\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(install + "music" + kPathSeparator + "theme.ogg\n"), std::string::npos) << run.err;
  EXPECT_TRUE(run.err.ends_with("rpq: Quiveran更新: 檔案更新完成!\n")) << run.err;
  EXPECT_EQ(ReadFile(f.install + "/readme.txt"), Text("loose"));
  EXPECT_EQ(ReadFile(f.install + "/music/theme.ogg"), Text("plain"));

  const RpqResult verified = RunRpq({"verify", f.archive});
  EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
  const RpqResult info = RunRpq({"info", "--json", f.archive});
  EXPECT_NE(info.out.find("\"versionMajor\":1,\"versionMinor\":2"), std::string::npos) << info.out;

  const std::string out = f.dir / "out";
  f.Expect({"extract", f.archive, "-C", out});
  EXPECT_EQ(ReadFile(out + "/data/a.txt"), Text("second a, longer than the first"));
  EXPECT_EQ(ReadFile(out + "/data/b.txt"), Text("first b"));
  EXPECT_EQ(ReadFile(out + "/data/new/c.txt"), Text(std::string(3000, 'c')));
  const RpqResult list = RunRpq({"list", f.archive});
  EXPECT_NE(list.out.find("1.1        data\\a.txt"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("1.2        data\\new\\c.txt"), std::string::npos) << list.out;

  // The archive now carries the package's version: a second run leaves it as it is.
  const Bytes patched = ReadFile(f.archive);
  const RpqResult again = RunRpq({"apply-kit", f.kit, f.install});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(ReadFile(f.archive), patched);
}

TEST(RpqKit, RunsThatStopOrFailExitOneWithTheProgramsMessage) {
  struct Case {
    const char* what;
    void (*spoil)(KitFixture&);
    const char* said;
  };
  const Case cases[] = {
      {"archive missing", [](KitFixture& f) { fs::remove(f.archive); },
       "rpq: 請注意: 原始檔案不存在，請重新安裝Quiveran。\n"},
      {"plain folder without its counterpart", [](KitFixture& f) { fs::remove_all(f.install + "/music"); },
       "rpq: warning: Quiveran更新: 有 1 個檔案無法更新：\n"},
      {"patch data file missing", [](KitFixture& f) { fs::remove(f.kit + "/itemspatch/00000002.pb"); },
       "rpq: 請注意: 修補檔案不完整或已損壞"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KitFixture f;
    f.Pack();
    c.spoil(f);
    const RpqResult run = RunRpq({"apply-kit", f.kit, f.install});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("檔案更新完成"), std::string::npos) << run.err;
  }
}

TEST(RpqKit, PackRefusesAFolderThatHoldsAnotherPatchIndex) {
  KitFixture f;
  f.Pack();
  const RpqResult again = RunRpq({"pack", f.kit + "/itemspatch", "--target", "Model.rpq", "--version", "1.2",
                                  "--step", "1=" + (f.dir / "step1")});
  EXPECT_EQ(again.exitCode, 1);
  const std::string index = (fs::path(f.kit + "/itemspatch") / "items.rpq").string();
  EXPECT_NE(again.err.find(index + "\": another patch index is already in the folder"), std::string::npos) << again.err;
  EXPECT_FALSE(FileExists(f.kit + "/itemspatch/Model.rpq"));
}

}  // namespace
}  // namespace pellorin::test
