// Linux only: rpq apply-kit without INSTALL takes the installation from the registry of the
// Wine prefix, as the program does, and says why when it cannot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/posix/Spawn.h"
#include "tools/KitFixture.h"
#include "tools/RunRpq.h"

namespace pellorin::test {
namespace {

namespace fs = std::filesystem;

// rpq run to its end with WINEPREFIX naming prefix.
RpqResult RunRpqIn(const std::string& prefix, const std::vector<std::string>& args) {
  return RunProgramWith(RpqPath(), args, {"WINEPREFIX=" + prefix});
}

// One prefix serves the whole test: first a registry that leads to the installation, then
// registries that lack the key or the value, each written over the one before. The case without a
// prefix names a folder that is not created.
TEST(RpqKit, WithoutInstallTheFolderComesFromTheRegistryOfTheWinePrefix) {
  KitFixture f;
  const std::string prefix = f.dir / "prefix";
  MakeDirs(prefix + "/dosdevices");
  // Wine finds a drive through its link in dosdevices, so C:\game leads to the folder game below
  // the fixture's folder.
  fs::create_directory_symlink(f.dir.path(), prefix + "/dosdevices/c:");
  // Four backslashes here are two in the file, which the registry's text format reads as one. The
  // text stops after the key's line, so that each use can append the value it needs.
  const std::string head = "WINE REGISTRY Version 2\n\n[Software\\\\Morvessa\\\\Quiveran] 1700000000\n";
  WriteFile(prefix + "/system.reg", head + "\"workpath\"=\"C:\\\\game\\\\\"\n");

  const RpqResult run = RunRpqIn(prefix, {"apply-kit", f.kit});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.err.starts_with("installation folder from the registry: C:\\game\\\n")) << run.err;
  EXPECT_NE(run.err.find("C:\\game\\readme.txt\n"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(f.install + "/readme.txt"), Text("loose"));

  struct Case {
    const char* what;
    std::string prefix;
    // The system.reg to write before the run; empty writes none.
    std::string registry;
    std::string said;
  };
  const std::vector<Case> cases{
      {"no prefix", f.dir / "noprefix", "", "there is no registry to take it from"},
      {"no key", prefix, "WINE REGISTRY Version 2\n\n[Software\\\\Other] 1700000000\n",
       "the registry has no key HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvessa\\Quiveran"},
      {"no value", prefix, head + "\"other\"=\"C:\\\\game\\\\\"\n", "has no \"workpath\" value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.registry.empty()) WriteFile(prefix + "/system.reg", c.registry);
    const RpqResult failed = RunRpqIn(c.prefix, {"apply-kit", f.kit});
    // The reason is looked for after the common opening, so each case must fail on its own step of
    // the lookup.
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.starts_with("rpq: no INSTALL given, and ")) << failed.err;
    EXPECT_NE(failed.err.find(c.said), std::string::npos) << failed.err;
  }
}

}  // namespace
}  // namespace pellorin::test
