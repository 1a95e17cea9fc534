// Linux only: a data file cut short while it is open (Windows keeps writers out of it).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/TempDir.h"
#include "patch/PatchPackage.h"

namespace pellorin {
namespace {

// The entry's bytes lay inside the file as it was opened but are no longer all there.
TEST(PatchDataTest, AFileCutShortSinceItWasOpenedGivesNoBytesForAnEntryPastItsEnd) {
  test::TempDir dir;
  const std::string path = dir / "00000001.pb";
  test::WriteFile(path, std::string("0123456789"));
  PatchData data(path);
  std::filesystem::resize_file(path, 7);
  PatchEntry entry;
  entry.dataOffset = 5;
  entry.storedSize = 5;
  EXPECT_FALSE(data.Read(entry));
}

}  // namespace
}  // namespace pellorin
