#pragma once
// A kit folder with one file to copy and an empty game folder, for the file copy tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TempDir.h"

namespace pellorin::test {

// The names in the folder, sorted.
inline std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline const std::string kCopiedText("new contents\0with a NUL", 23);

class CopyFileTest : public ::testing::Test {
protected:
  TempDir dir;
  std::string kit = dir / "kit/";
  std::string game = dir / "game/";
  void SetUp() override {
    WriteFile(kit + "items.txt", kCopiedText);
    MakeDirs(game);
  }
};

}  // namespace pellorin::test
