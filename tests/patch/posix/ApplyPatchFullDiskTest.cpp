#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/posix/FileSizeLimit.h"
#include "patch/ApplyPatchScene.h"

namespace pellorin::test {
namespace {

// A write that the system refuses part way (the process may not grow files beyond a limit)
// stops the run with a message, and the archive keeps its old version pair.
TEST(ApplyPatchTest, FailedWriteIsReportedAndTheArchiveIsPutBack) {
  Scene scene;
  scene.WriteArchive(1, 1, {Member("old.txt", "o", 1, 1)});
  std::string big(300000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
  scene.WritePackage(1, 5, {{"a.txt", "alpha", 1, 3}, {"big.bin", big, 1, 5, false}});
  const Bytes before = scene.ArchiveBytes();
  {
    const FileSizeLimit limit(before.size() + 1000);
    scene.Apply();
  }

  EXPECT_EQ(scene.host.events,
            (std::vector<std::string>{"progress " + scene.shownArchivePath(), Message(messages::kArchiveWriteFailed)}));
  EXPECT_TRUE(scene.host.abort);
  EXPECT_EQ(scene.ArchiveBytes(), before);
}

}  // namespace
}  // namespace pellorin::test
