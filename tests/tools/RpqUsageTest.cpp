// rpq's usage errors: exit 2 with a one-line reason, before anything is written; --help for
// the program and each command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "RunRpq.h"

namespace pellorin::test {
namespace {

// The command names are written out in the loop, so a new command is checked only once it is added
// there. Each is run with --help in a process of its own.
TEST(RpqUsage, HelpForTheProgramAndEachCommandAndTheVersion) {
  const RpqResult version = RunRpq({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.starts_with("rpq ") && version.out.ends_with("\n")) << version.out;
  EXPECT_EQ(version.err, "");
  const RpqResult program = RunRpq({"--help"});
  EXPECT_EQ(program.exitCode, 0);
  // Every help ends with an example of the command and the exit codes.
  const std::string exitCodes =
      "  2    a usage error, said in one line; nothing was done\n"
      "  130  stopped by Ctrl-C (a command that writes stops at a safe point, after its summary)\n";
  EXPECT_TRUE(program.out.ends_with(exitCodes)) << program.out;
  for (const std::string command :
       {"info", "list", "extract", "verify", "create", "pack", "apply-kit", "kit", "kit init"}) {
    SCOPED_TRACE(command);
    // A nested command is not looked for in the program's own help. For the others the two spaces
    // before the name matter: "  kit " is not found in "  apply-kit ", where a hyphen comes before
    // kit.
    if (command != "kit init") {
      EXPECT_NE(program.out.find("  " + command + " "), std::string::npos) << program.out;
    }
    std::vector<std::string> args;
    // Splits the command at its spaces. For "kit init", end becomes 3 and "kit" is pushed; then
    // start is 4, find gives npos, and the oversized count makes substr take the rest, "init". The
    // npos left in end stops the loop.
    for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1)
      args.push_back(command.substr(start, (end = command.find(' ', start)) - start));
    args.push_back("--help");
    const RpqResult help = RunRpq(args);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: rpq " + command + " "), std::string::npos) << help.out;
    // Only the first word is asked of the example, so for "kit init" one that starts with "rpq kit
    // " is enough.
    const std::size_t example = help.out.find("\nExample:\n  rpq " + command.substr(0, command.find(' ')) + " ");
    const std::size_t codes = help.out.find("\nExit codes:\n  0    done\n  1    ");
    EXPECT_NE(example, std::string::npos) << help.out;
    EXPECT_LT(example, codes) << help.out;
    EXPECT_TRUE(help.out.ends_with(exitCodes)) << help.out;
  }
}

// Each case is a run of its own that must fail on its arguments alone: exit code 2, a single line
// on stderr and nothing on stdout.
TEST(RpqUsage, UsageErrorsExitTwoWithOneLine) {
  TempDir dir;
  WriteFile(dir / "src/f.txt", std::string("f"));
  MakeDirs(dir / "step");
  const std::string out = dir / "outpatch";
  const std::string src = dir / "src";
  const std::string step = "1=" + (dir / "step");
  // Complete but for --step, so it is itself the case of the missing step and the base to which
  // other cases add one.
  const std::vector<std::string> pack{"pack", out, "--target", "items.rpq", "--version", "1.2"};
  const auto with = [](std::vector<std::string> args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return args;
  };

  struct Case {
    std::vector<std::string> args;
    // Searched for anywhere in stderr. A reason that ends in a newline also pins the end of the
    // line, so nothing may follow it there.
    std::string reason;
  };
  // No a.rpq is made here, so the cases that name it also show that the arguments are judged
  // before an archive is opened. The package is version 1.2, so step 0 and step 3 lie just outside
  // the steps it can have, 1 and 2.
  const std::vector<Case> cases{
      {{}, "A subcommand is required"},
      {{"frobnicate", "a.rpq"}, "unknown command \"frobnicate\""},
      {{"info"}, "ARCHIVE is required (see rpq info --help)"},
      {{"list", "a.rpq", "b.rpq"}, "not expected: b.rpq"},
      {{"verify", "--fast", "a.rpq"}, "not expected: --fast"},
      {{"extract", "-C"}, "--directory: 1 required DIR missing"},
      {{"apply-kit"}, "KIT is required"},
      {{"kit"}, "A subcommand is required (see rpq kit --help)"},
      {{"kit", "init"}, "DIR is required (see rpq kit init --help)"},
      {{"create", dir / "x.rpq"}, "FILE is required"},
      {{"create", dir / "x.rpq", "--version", "1", "-C", src, "f.txt"}, "--version: \"1\" is not a version pair MAJ.MIN"},
      {{"create", dir / "x.rpq", "--version", "1.-2", "-C", src, "f.txt"}, "is not a version pair"},
      {{"create", dir / "x.rpq", "--slots", "12", "-C", src, "f.txt"}, "--slots 12 is not a power of two"},
      {{"create", dir / "x.rpq", "--slots", "2", "-C", src, "f.txt"}, "--slots 2 has no room for 1 member(s)"},
      {{"create", dir / "x.rpq", "-C", src, "../src/f.txt"}, "must be a path below DIR: the name has a \"..\" part"},
      {pack, "--step is required"},
      {with(pack, {"--step", "1"}), "\"1\" is not a step MINOR=DIR"},
      {with(pack, {"--step", step, "--step", step}), "step 1 is given twice"},
      {with(pack, {"--step", "0=" + (dir / "step")}), "step 0 is never applied"},
      {with(pack, {"--step", "3=" + (dir / "step")}), "above the package's minor 2"},
      {{"pack", out, "--target", "ITEMS.rpq", "--version", "1.2", "--step", step}, "not a patch index name"},
      // A folder that an option names to read from is named with the option.
      {with(pack, {"--step", "1=" + (dir / "nowhere")}), "--step 1=" + (dir / "nowhere") + ": no such folder\n"},
      {with(pack, {"--step", "1=" + (dir / "src/f.txt")}), "--step 1=" + (dir / "src/f.txt") + ": not a folder\n"},
      {{"create", dir / "x.rpq", "-C", dir / "nowhere", "f.txt"}, "-C " + (dir / "nowhere") + ": no such folder\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const RpqResult result = RunRpq(c.args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.starts_with("rpq: ")) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
  // The cases share both paths, so output left by one of them shows here, though not which case
  // left it.
  EXPECT_FALSE(FileExists(dir / "x.rpq"));
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace pellorin::test
