#pragma once
// An installation and a kit made with rpq itself, for the tests of rpq apply-kit.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RunRpq.h"
#include "common/TempDir.h"

namespace pellorin::test {

// Every file and folder below root with its bytes (a folder's are empty): a command that
// writes nothing leaves it equal.
inline std::map<std::string, Bytes> Snapshot(const std::string& root) {
  std::map<std::string, Bytes> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    found[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path().string()) : Bytes{};
  }
  return found;
}

// An installation with items.rpq at version 1.0 (members data\a.txt and data\b.txt), a
// plain folder's counterpart, and a kit with a loose file, a plain folder and, once Pack has
// run, a patch folder.
struct KitFixture {
  TempDir dir;
  std::string install = dir / "game";
  std::string kit = dir / "kit";
  std::string archive = install + "/sollowen/data/items.rpq";

  KitFixture() {
    WriteFile(dir / "v1/data/a.txt", Text("first a"));
    WriteFile(dir / "v1/data/b.txt", Text("first b"));
    MakeDirs(install + "/sollowen/data");
    MakeDirs(install + "/music");
    Expect({"create", archive, "-C", dir / "v1", "--version", "1.0", "data"});
    WriteFile(kit + "/readme.txt", Text("loose"));
    WriteFile(kit + "/music/theme.ogg", Text("plain"));
  }

  static void Expect(const std::vector<std::string>& args) {
    const RpqResult result = RunRpq(args);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  }

  // Step 1 replaces data\a.txt, step 2 adds data\new\c.txt; the package is at 1.2.
  void Pack() {
    WriteFile(dir / "step1/data/a.txt", Text("second a, longer than the first"));
    WriteFile(dir / "step2/data/new/c.txt", Text(std::string(3000, 'c')));
    Expect({"pack", kit + "/itemspatch", "--target", "items.rpq", "--version", "1.2", "--step", "1=" + (dir / "step1"),
            "--step", "2=" + (dir / "step2")});
  }
};

}  // namespace pellorin::test
