// What makes a folder an installation of the game, before anything is copied into it.
#include "patch/InstallFolder.h"

#include <gtest/gtest.h>

#include <string>

#include "common/TempDir.h"

namespace pellorin {
namespace {

using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

// The name is matched whatever its case, a trailing separator on the given path changes nothing,
// and the entry must be a folder directly inside. A missing folder and an empty path are answered
// with false, like a folder that lacks it.
TEST(IsGameInstallation, AFolderIsOneWhenItHoldsASollowenFolder) {
  TempDir dir;
  MakeDirs(dir / "game/sollowen");
  MakeDirs(dir / "other case/Sollowen");
  MakeDirs(dir / "empty");
  WriteFile(dir / "a file, not a folder/sollowen", "");
  MakeDirs(dir / "one level too deep/x/sollowen");
  const std::pair<std::string, bool> cases[] = {
      {dir / "game", true},
      {dir / "game/", true},
      {dir / "other case", true},
      {dir / "empty", false},
      {dir / "a file, not a folder", false},
      {dir / "one level too deep", false},
      {dir / "missing", false},
      {"", false},
  };
  for (const auto& [folder, expected] : cases) EXPECT_EQ(IsGameInstallation(folder), expected) << folder;
}

}  // namespace
}  // namespace pellorin
