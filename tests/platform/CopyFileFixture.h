#pragma once
// A kit folder with one file to copy and an empty game folder, for the file copy tests.
#include <gtest/gtest.h>

#include <string>

#include "common/TempDir.h"
#include "platform/CopyBatch.h"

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

// One copy as a run makes it, through a batch that looks its destination up in the run's
// folder names: whether it was made.
inline bool CopyThrough(FolderNameCache& names, const std::string& source, const std::string& destination,
                        bool failIfExists = false) {
  bool made = false;
  CopyBatch batch(&names);
  batch.Copy(source, destination, failIfExists, [&made](bool copied, bool, CopyRefusal) { made = copied; });
  batch.Commit();
  return made;
}

}  // namespace pellorin::test
