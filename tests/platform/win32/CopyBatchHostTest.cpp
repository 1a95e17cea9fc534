// Windows only: new files that a run knows to be new go in by their exact name (under Wine,
// with no read of their folder), which must still refuse a twin in another letter case that
// another program made meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "platform/CopyBatch.h"
#include "platform/CopyFileFixture.h"
#include "platform/FolderNameCache.h"

namespace pellorin {
namespace {

using test::CopyFileTest;
using test::kCopiedText;
using test::FolderNames;
using test::ReadText;
using test::WriteFile;

// Another program's new file, shown in the folder's time once its clock has stepped on.
void MakeTheirs(const std::string& folder, const std::string& name) {
  const auto before = std::filesystem::last_write_time(folder);
  WriteFile(folder + "/" + name, "theirs");
  while (std::filesystem::last_write_time(folder) == before) {
    WriteFile(folder + "/scratch", "");
    std::filesystem::remove(folder + "/scratch");
  }
}

TEST_F(CopyFileTest, NewFilesOfARunGoInByTheirNameAndATwinMadeWhileTheyWaitRefusesOne) {
  const std::unique_ptr<FolderNameCache> names = NewFolderNameCache();
  std::vector<std::string> seen;
  CopyBatch batch(names.get());
  for (const char* name : {"new.txt", "other.txt"})
    batch.Copy(kit + "items.txt", game + name, false, [&seen, name](bool copied, bool, CopyRefusal) {
      seen.push_back(std::string(name) + (copied ? " copied" : " failed"));
    });
  MakeTheirs(dir / "game", "NEW.TXT");
  batch.Commit();
  EXPECT_EQ(seen, (std::vector<std::string>{"new.txt failed", "other.txt copied"}));
  EXPECT_EQ(FolderNames(game), (std::vector<std::string>{"NEW.TXT", "other.txt"}));
  EXPECT_EQ(ReadText(game + "NEW.TXT"), "theirs");
  EXPECT_EQ(ReadText(game + "other.txt"), kCopiedText);
}

}  // namespace
}  // namespace pellorin
