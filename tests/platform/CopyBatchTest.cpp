#include "platform/CopyBatch.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CopyFileFixture.h"
#include "common/FileEvents.h"
#include "common/StallingEvents.h"
#include "common/TempDir.h"
#include "platform/CopyTempName.h"

namespace pellorin {
namespace {

using test::CopyFileTest;
using test::kCopiedText;
using test::FolderNames;
using test::MakeDirs;
using test::ReadText;
using test::WriteFile;

// The outcomes a batch reports, in the order it reports them.
struct Outcomes {
  std::vector<std::string> seen;
  CopyBatch::Done For(const std::string& name) {
    return [this, name](bool copied, bool replaced, CopyRefusal) {
      seen.push_back(name + (!copied ? " failed" : replaced ? " replaced" : " copied"));
    };
  }
};

// The names of the folder but those of copies' temporary files (a host may make them unnamed).
std::vector<std::string> PlacedNamesIn(const std::string& folder) {
  std::vector<std::string> names = FolderNames(folder);
  std::erase_if(names, [](const std::string& name) { return IsCopyTempName(name); });
  return names;
}

using CopyBatchTest = CopyFileTest;

TEST_F(CopyBatchTest, CopiesWaitForTheCommitWhichReportsAllInOrder) {
  WriteFile(game + "b.txt", "old");
  Outcomes outcomes;
  CopyBatch batch;
  batch.Copy(kit + "items.txt", game + "a.txt", false, outcomes.For("a"));
  batch.Copy(kit + "items.txt", game + "b.txt", false, outcomes.For("b"));
  batch.Copy(kit + "missing.txt", game + "c.txt", false, outcomes.For("c"));
  batch.Copy(kit + "items.txt", game + "d.txt", false, outcomes.For("d"));
  EXPECT_EQ(batch.Pending(), 4u);
  EXPECT_TRUE(outcomes.seen.empty());
  EXPECT_EQ(ReadText(game + "b.txt"), "old");
  EXPECT_EQ(PlacedNamesIn(game), std::vector<std::string>{"b.txt"});

  batch.Commit();
  EXPECT_EQ(outcomes.seen, (std::vector<std::string>{"a copied", "b replaced", "c failed", "d copied"}));
  EXPECT_EQ(batch.Pending(), 0u);
  EXPECT_EQ(ReadText(game + "b.txt"), kCopiedText);
  EXPECT_EQ(FolderNames(game), (std::vector<std::string>{"a.txt", "b.txt", "d.txt"}));
}

// Placed, but not reported before the Commit.
TEST_F(CopyBatchTest, PlacesFirstForAnotherFolderATwinNameOrAFullBatch) {
  MakeDirs(game + "sub");
  WriteFile(kit + "other.txt", "other");
  struct Case {
    const char* what;
    std::string second;
    std::optional<std::string> secondSource;
    std::vector<std::string> subBeforeCommit;  // the first is placed, the second not yet
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"another folder", game + "sub/a.txt", std::nullopt, {}, {"first copied", "second copied"}},
      // The first replaces what the case before made; the twin replaces the first's file.
      {"the same name in another letter case",
       game + "A.TXT",
       kit + "other.txt",
       {"a.txt"},
       {"first replaced", "second replaced"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(kit + "first.txt", kCopiedText + c.what);
    Outcomes outcomes;
    CopyBatch batch;
    batch.Copy(kit + "first.txt", game + "a.txt", false, outcomes.For("first"));
    batch.Copy(c.secondSource.value_or(kit + "items.txt"), c.second, false, outcomes.For("second"));
    EXPECT_EQ(ReadText(game + "a.txt"), kCopiedText + c.what);
    EXPECT_EQ(PlacedNamesIn(game + "sub"), c.subBeforeCommit);
    EXPECT_TRUE(outcomes.seen.empty());
    batch.Commit();
    EXPECT_EQ(outcomes.seen, c.seen);
  }
  // The twin went over the file the first copy made, as one copy after the other does.
  EXPECT_EQ(FolderNames(game), (std::vector<std::string>{"a.txt", "sub"}));
  EXPECT_EQ(ReadText(game + "a.txt"), "other");

  // A full batch syncs beside the next one and is placed before that one goes to the disk; a
  // twin of a name syncing places everything first.
  Outcomes outcomes;
  CopyBatch batch;
  auto copyNext = [&](const std::string& name) {
    batch.Copy(kit + "items.txt", game + "sub/" + name, false, outcomes.For(name));
  };
  const std::size_t full = CopyBatch::kMaxPending;
  for (std::size_t i = 0; i <= full; ++i) copyNext("f" + std::to_string(i));
  EXPECT_EQ(PlacedNamesIn(game + "sub"), std::vector<std::string>{"a.txt"});
  for (std::size_t i = full + 1; i <= 2 * full; ++i) copyNext("f" + std::to_string(i));
  EXPECT_EQ(PlacedNamesIn(game + "sub").size(), 1 + full);
  copyNext("F" + std::to_string(full));  // a twin of the first syncing now
  EXPECT_EQ(PlacedNamesIn(game + "sub").size(), 2 + 2 * full);
  EXPECT_EQ(batch.Pending(), 2 + 2 * full);
  batch.Commit();
  ASSERT_EQ(outcomes.seen.size(), 2 + 2 * full);
  EXPECT_EQ(outcomes.seen.front(), "f0 copied");
  EXPECT_EQ(outcomes.seen[2 * full], "f" + std::to_string(2 * full) + " copied");
  EXPECT_EQ(outcomes.seen.back(), "F" + std::to_string(full) + " replaced");
}

// The destinations whose copies took their name before their temporary file was synced, from
// whichever thread the steps come.
class NamedBeforeSynced final : public test::FileEvents {
public:
  std::vector<std::string> early;
  std::size_t named = 0;

  void Opened(HostFile* file, const std::string& path, bool) override {
    const std::lock_guard<std::mutex> one(lock_);
    paths_[file] = path;
  }
  // A closed unnamed file's path may name the next one.
  void Closed(HostFile* file) override {
    const std::lock_guard<std::mutex> one(lock_);
    synced_.erase(paths_[file]);
    paths_.erase(file);
  }
  std::uint32_t BeforeWrite(HostFile*, std::uint64_t, std::uint32_t count) override { return count; }
  void AfterWrite(HostFile*, std::uint64_t, std::span<const std::uint8_t>) override {}
  void BeforeTruncate(HostFile*) override {}
  void Synced(HostFile* file) override {
    const std::lock_guard<std::mutex> one(lock_);
    synced_.insert(paths_[file]);
  }
  void Created(const std::string&) override {}
  void BeforeRemove(const std::string&) override {}
  void BeforeRename(const std::string& from, const std::string& to) override { Named(from, to); }
  void FolderSynced(const std::string&) override {}
  void CreatedUnnamed(const std::string&) override {}
  void BeforeLink(const std::string& from, const std::string& to) override { Named(from, to); }

private:
  void Named(const std::string& from, const std::string& to) {
    const std::lock_guard<std::mutex> one(lock_);
    ++named;
    if (!synced_.contains(from)) early.push_back(to);
  }
  std::mutex lock_;
  std::map<HostFile*, std::string> paths_;
  std::set<std::string> synced_;
};

// Also a batch synced beside the next one: each copy waits for its own sync.
TEST_F(CopyBatchTest, EveryCopyTakesItsNameOnlyOnceSynced) {
  WriteFile(game + "old.txt", "old");
  NamedBeforeSynced events;
  {
    const test::InstalledEvents watched(events);
    CopyBatch batch;
    batch.Copy(kit + "items.txt", game + "old.txt", false, [](bool, bool, CopyRefusal) {});
    for (std::size_t i = 0; i < 2 * CopyBatch::kMaxPending; ++i)
      batch.Copy(kit + "items.txt", game + std::to_string(i), false, [](bool, bool, CopyRefusal) {});
    batch.Commit();
  }
  EXPECT_EQ(events.named, 2 * CopyBatch::kMaxPending + 1);
  EXPECT_EQ(events.early, std::vector<std::string>{});
}

TEST_F(CopyBatchTest, ABatchGivenUpLeavesItsDestinationsAsTheyWereAndNoTemporaryFile) {
  WriteFile(game + "b.txt", "old");
  Outcomes outcomes;
  {
    CopyBatch batch;
    // A full batch first, still syncing beside the rest when the batch is given up.
    for (std::size_t i = 0; i < CopyBatch::kMaxPending; ++i)
      batch.Copy(kit + "items.txt", game + "n" + std::to_string(i), false, outcomes.For("n"));
    batch.Copy(kit + "items.txt", game + "a.txt", false, outcomes.For("a"));
    batch.Copy(kit + "items.txt", game + "b.txt", false, outcomes.For("b"));
  }
  EXPECT_TRUE(outcomes.seen.empty());
  EXPECT_EQ(FolderNames(game), std::vector<std::string>{"b.txt"});
  EXPECT_EQ(ReadText(game + "b.txt"), "old");
}

}  // namespace
}  // namespace pellorin
