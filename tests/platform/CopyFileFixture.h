#pragma once
// A kit folder with one file to copy and an empty game folder, for the file copy tests.
#include <gtest/gtest.h>

#include <string>

#include "common/TempDir.h"

namespace pellorin::test {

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
