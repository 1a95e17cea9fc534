// Linux only: what the copy keeps of the host's permissions, owners and stored attributes, a
// destination that is a link, the dot that hides a name, a source that fails part way, and the
// replaced files that a batch holds for a while.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/HostWrapper.h"
#include "common/TempDir.h"
#include "platform/CopyBatch.h"
#include "platform/CopyFile.h"
#include "platform/CopyFileFixture.h"
#include "platform/CopyTempName.h"
#include "platform/FolderNameCache.h"

namespace pellorin {
namespace {

using test::CopyFileTest;
using test::kCopiedText;
using test::FolderNames;
using test::MakeDirs;
using test::ReadText;
using test::WriteFile;

// Follows links, and gives 0 when stat fails because st starts zeroed. The mask 07777 keeps the
// set-id and sticky bits, which the row with 02640 below needs.
mode_t Mode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

mode_t Umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

TEST_F(CopyFileTest, CopiesANewFileWithTheSourcePermissions) {
  chmod((kit + "items.txt").c_str(), 0750);
  // The mask belongs to the whole process, so it is pinned for the copy and put back before the
  // check. 022 takes no bit from 0750, so the expected mode is exactly the source's, whatever mask
  // the tests were started with.
  mode_t old = umask(022);
  EXPECT_TRUE(CopyFileA(kit + "items.txt", game + "items.txt", false));
  umask(old);
  EXPECT_EQ(Mode(game + "items.txt"), 0750u);
}

TEST_F(CopyFileTest, AnOverwrittenFileKeepsItsPermissions) {
  WriteFile(game + "Sub/Items.TXT", "old");
  chmod((game + "Sub/Items.TXT").c_str(), 0604);
  // Both names are spelled in another letter case than on disk, and the destination has a
  // backslash. The copy must land on Sub/Items.TXT and keep its 0604, not create a second file
  // beside it.
  EXPECT_TRUE(CopyFileA(kit + "ITEMS.txt", game + "sub\\items.txt", false));
  EXPECT_EQ(Mode(game + "Sub/Items.TXT"), 0604u);
}

// Gives an empty text when the attribute is missing, cannot be read or is longer than the 64 bytes
// of the buffer. getxattr adds no terminating zero, so the length it returns sets the end of the
// text.
std::string StoredAttributes(const std::string& path) {
  char value[64];
  const ssize_t got = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
  return got < 0 ? std::string() : std::string(value, static_cast<std::size_t>(got));
}

// What a replaced file keeps, and what a link comes to: one row each.
TEST_F(CopyFileTest, AReplacedFileKeepsWhatTheRenameWouldTakeFromIt) {
  namespace fs = std::filesystem;
  WriteFile(game + "probe", "x");
  // The probe sits in the destination folder because that file system must hold the attributes.
  // The length 3 leaves out the terminating zero of "0x4". A refusal skips the whole test, the
  // permission and owner rows too.
  if (setxattr((game + "probe").c_str(), "user.DOSATTRIB", "0x4", 3, 0) != 0) GTEST_SKIP() << "no user xattrs here";
  // Only a privileged process may give a file to another user. Without root the owner row prepares
  // nothing and checks just that the file belongs to this process's user.
  const bool root = geteuid() == 0;
  struct Row {
    const char* what;
    std::function<void(const std::string&)> prepare;
    std::function<void(const std::string&)> check;
  };
  const Row rows[] = {
      {"its permission bits, set-id ones too", [](const std::string& p) { chmod(p.c_str(), 02640); },
       [](const std::string& p) { EXPECT_EQ(Mode(p), 02640u); }},
      {"its stored attributes (system)",
       [](const std::string& p) { setxattr(p.c_str(), "user.DOSATTRIB", "0x24", 4, 0); },
       [](const std::string& p) { EXPECT_EQ(StoredAttributes(p), "0x24"); }},
      {"its owner and group, when this process may give them",
       [root](const std::string& p) {
         if (root) {
           EXPECT_EQ(chown(p.c_str(), 4321, 4322), 0);
         }
       },
       [root](const std::string& p) {
         struct stat st {};
         ASSERT_EQ(stat(p.c_str(), &st), 0);
         EXPECT_EQ(st.st_uid, root ? 4321u : geteuid());
         // The group is compared only when the row has set it: a file made by an ordinary user can
         // take its group from the folder instead of from the process.
         if (root) {
           EXPECT_EQ(st.st_gid, 4322u);
         }
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string target = game + "kept.txt";
    // Each row starts from a file of its own, removed at the end of the pass, so that bits or
    // attributes set by one row cannot make the next one succeed.
    WriteFile(target, "old");
    row.prepare(target);
    ASSERT_TRUE(CopyFileA(kit + "items.txt", target, false));
    EXPECT_EQ(ReadText(target), kCopiedText);
    row.check(target);
    fs::remove(target);
  }
  // A new file takes the source's stored attributes, as the Windows call gives it the source's.
  setxattr((kit + "items.txt").c_str(), "user.DOSATTRIB", "0x20", 4, 0);
  ASSERT_TRUE(CopyFileA(kit + "items.txt", game + "new.txt", false));
  EXPECT_EQ(StoredAttributes(game + "new.txt"), "0x20");
}

// A run's new file in a folder that took an unnamed one already is made on a job thread,
// beside the thread that stages the next copies: made as that thread would make it, and
// refused as it would refuse it, leaving no file.
TEST_F(CopyFileTest, NewFilesMadeBesideTheStagingAreMadeAndRefusedAlike) {
  namespace fs = std::filesystem;
  MakeDirs(kit + "folder");
  ASSERT_EQ(mkfifo((kit + "fifo").c_str(), 0644), 0);
  MakeDirs(game + "gone");
  chmod((kit + "items.txt").c_str(), 0750);
  const bool stored = setxattr((kit + "items.txt").c_str(), "user.DOSATTRIB", "0x20", 4, 0) == 0;
  const fs::file_time_type sourceTime = fs::last_write_time(kit + "items.txt") - std::chrono::hours(24 * 400);
  fs::last_write_time(kit + "items.txt", sourceTime);
  const std::unique_ptr<FolderNameCache> names = NewFolderNameCache();
  auto refusal = [&names](const std::string& source, const std::string& destination) {
    std::optional<CopyRefusal> refused;
    CopyBatch batch(names.get());
    batch.Copy(source, destination, false, [&refused](bool copied, bool, CopyRefusal kind) {
      if (!copied) refused = kind;
    });
    batch.Commit();
    return refused;
  };
  // The first shows that the folder makes unnamed files; the second is made beside.
  for (const char* name : {"first.txt", "second.txt"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(refusal(kit + "items.txt", game + name), std::nullopt);
    EXPECT_EQ(ReadText(game + name), kCopiedText);
    EXPECT_EQ(Mode(game + name), 0750u & ~Umask());
    EXPECT_EQ(fs::last_write_time(game + name), sourceTime);
    if (stored) {
      EXPECT_EQ(StoredAttributes(game + name), "0x20");
    }
  }
  struct Case {
    std::string source, destination;
    CopyRefusal kind;
  };
  const Case cases[] = {
      {kit + "missing.txt", game + "missing.txt", CopyRefusal::Other},
      {kit + "folder", game + "folder", CopyRefusal::Other},
      {kit + "fifo", game + "fifo", CopyRefusal::Other},  // refused, not waited for
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.source, c.destination), c.kind) << c.destination;
  ASSERT_EQ(refusal(kit + "items.txt", game + "gone/first.txt"), std::nullopt);
  fs::remove_all(game + "gone");  // after the run has read it
  EXPECT_EQ(refusal(kit + "items.txt", game + "gone/items.txt"), CopyRefusal::MissingFolder);
  EXPECT_EQ(FolderNames(game), (std::vector<std::string>{"first.txt", "second.txt"}));
}

TEST_F(CopyFileTest, ADestinationThatIsALinkStaysALinkToTheNewBytes) {
  namespace fs = std::filesystem;
  WriteFile(dir / "elsewhere/real.txt", "old");
  fs::create_symlink("../elsewhere/real.txt", game + "link.txt");
  // A link's text is resolved from the folder that holds the link, so "../elsewhere" leads out of
  // the game folder. This second link names a file that is not there.
  fs::create_symlink("../elsewhere/missing.txt", game + "dangling.txt");
  EXPECT_TRUE(CopyFileA(kit + "items.txt", game + "link.txt", false));
  EXPECT_TRUE(fs::is_symlink(game + "link.txt"));
  EXPECT_EQ(ReadText(dir / "elsewhere/real.txt"), kCopiedText);
  // The folder of the real file must hold no temporary file after the copy, just the file with its
  // new bytes.
  EXPECT_EQ(FolderNames(dir / "elsewhere"), std::vector<std::string>{"real.txt"});
  // A link to nothing makes the copy fail; it neither creates the missing target nor puts a plain
  // file in the link's place.
  EXPECT_FALSE(CopyFileA(kit + "items.txt", game + "dangling.txt", false));
  EXPECT_FALSE(fs::exists(dir / "elsewhere/missing.txt"));
  EXPECT_EQ(FolderNames(game), (std::vector<std::string>{"dangling.txt", "link.txt"}));
}

TEST_F(CopyFileTest, ANameWithADotIsHiddenAndRefused) {
  WriteFile(game + ".hidden", "old");
  // The last argument, false, allows an existing file to be replaced, so the refusal comes from
  // the hidden name. The old bytes must stay and no temporary may be left.
  EXPECT_FALSE(CopyFileA(kit + "items.txt", game + ".hidden", false));
  EXPECT_EQ(ReadText(game + ".hidden"), "old");
  EXPECT_EQ(FolderNames(game), std::vector<std::string>{".hidden"});
}

TEST_F(CopyFileTest, AFailedReadKeepsTheOldFileAndLeavesNoTemporary) {
  // /proc/self/mem is a regular file whose first page cannot be read.
  WriteFile(game + "items.txt", "old");
  // The open succeeds and only the read fails, so the failure comes after the copy has started. A
  // copy that emptied the destination first would lose "old" here.
  EXPECT_FALSE(CopyFileA("/proc/self/mem", game + "items.txt", false));
  EXPECT_EQ(ReadText(game + "items.txt"), "old");
  EXPECT_EQ(FolderNames(game), std::vector<std::string>{"items.txt"});
}

// A host whose file systems make no unnamed file, as some network or FUSE ones.
class NoUnnamedFilesHost final : public test::HostWrapper {
public:
  NoUnnamedFilesHost() : HostWrapper(Host::Default()) {}
  std::unique_ptr<HostFile> CreateUnnamedCopyTemp(const std::string&, std::uint32_t) override {
    errno = EOPNOTSUPP;
    return nullptr;
  }
};

// A new file is staged without a name where the file system makes one, else under a temporary
// name: either way nothing is under its own name until it is placed whole, and a file that
// another program put there meanwhile is left as it is, the copy refused.
TEST_F(CopyFileTest, ANewFileShowsOnlyWhenPlacedWholeAndNeverOverAFileMadeMeanwhile) {
  namespace fs = std::filesystem;
  NoUnnamedFilesHost namedOnly;
  struct Row {
    const char* what;
    Host& host;
    std::size_t namesWhileStaged;
  };
  const Row rows[] = {{"unnamed", Host::Default(), 0}, {"named, where no unnamed file is made", namedOnly, 1}};
  auto staged = [&](const std::string& name) {
    CopyStaging staging = StageCopy(kit + "items.txt", game + name, false);
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<StagedCopy>>(staging));
    return std::holds_alternative<std::unique_ptr<StagedCopy>>(staging)
               ? std::move(std::get<std::unique_ptr<StagedCopy>>(staging))
               : nullptr;
  };
  chmod((kit + "items.txt").c_str(), 0640);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const HostInUse inUse(row.host);
    std::unique_ptr<StagedCopy> copy = staged("new.txt");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(FolderNames(game).size(), row.namesWhileStaged);
    StagedCopy* const one[] = {copy.get()};
    ASSERT_TRUE(UsedHost().SyncStaged(one));
    EXPECT_TRUE(copy->Place());
    copy.reset();
    EXPECT_EQ(ReadText(game + "new.txt"), kCopiedText);
    EXPECT_EQ(Mode(game + "new.txt"), 0640u & ~Umask());
    EXPECT_EQ(FolderNames(game), std::vector<std::string>{"new.txt"});

    copy = staged("raced.txt");
    ASSERT_NE(copy, nullptr);
    WriteFile(game + "raced.txt", "theirs");
    StagedCopy* const raced[] = {copy.get()};
    ASSERT_TRUE(UsedHost().SyncStaged(raced));
    EXPECT_FALSE(copy->Place());
    EXPECT_EQ(copy->PlaceRefusal(), CopyRefusal::Other);
    copy.reset();
    EXPECT_EQ(ReadText(game + "raced.txt"), "theirs");
    EXPECT_EQ(FolderNames(game), (std::vector<std::string>{"new.txt", "raced.txt"}));
    fs::remove(game + "new.txt");
    fs::remove(game + "raced.txt");
  }
}

// Whether this process still holds a file with this identity open.
bool HeldOpen(const struct stat& file) {
  namespace fs = std::filesystem;
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
    struct stat st {};
    if (stat(fd.path().c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino) return true;
  }
  return false;
}

// A batch lets go of the files its copies replaced on a thread of its own, but before it
// tells them: by then their room on the disk is free again.
TEST_F(CopyFileTest, TheFilesABatchReplacedAreLetGoOfBeforeItsCopiesAreTold) {
  std::vector<struct stat> replaced(3);
  for (std::size_t i = 0; i < replaced.size(); ++i) {
    WriteFile(game + std::to_string(i), "old");
    stat((game + std::to_string(i)).c_str(), &replaced[i]);
  }
  std::vector<bool> held;
  CopyBatch batch;
  for (std::size_t i = 0; i < replaced.size(); ++i) {
    batch.Copy(kit + "items.txt", game + std::to_string(i), false, [&, i](bool copied, bool wasThere, CopyRefusal) {
      EXPECT_TRUE(copied && wasThere);
      held.push_back(HeldOpen(replaced[i]));
    });
  }
  batch.Commit();
  EXPECT_EQ(held, std::vector<bool>(replaced.size(), false));
  EXPECT_EQ(ReadText(game + "2"), kCopiedText);
}

}  // namespace
}  // namespace pellorin
