// Linux only: Windows-style paths mapped to host paths, through the Wine prefix for drive
// letters, and what the mapping learns of the entry there.
#include "platform/WinPath.h"
#include "platform/posix/HostPathLookup.h"
#include "platform/posix/WinePrefix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/TempDir.h"
#include "platform/FolderNameCache.h"

namespace pellorin {
namespace {

using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(WinPath, WinePrefixFromTheEnvironmentOrHome) {
  {
    ScopedEnv prefix("WINEPREFIX", "/opt/prefix");
    EXPECT_EQ(WinePrefix(), "/opt/prefix");
  }
  ScopedEnv prefix("WINEPREFIX", "");
  ScopedEnv home("HOME", "/home/player");
  EXPECT_EQ(WinePrefix(), "/home/player/.wine");
}

TEST(WinPath, HostPathsWithBothSeparatorsAndAnyLetterCase) {
  TempDir dir;
  WriteFile(dir / "Sollowen/Data/Items.rpq", "x");
  const std::string expected = dir / "Sollowen/Data/Items.rpq";
  EXPECT_EQ(ToHostPath(dir.path() + "\\sollowen\\data\\items.rpq"), expected);
  EXPECT_EQ(ToHostPath(dir.path() + "//SOLLOWEN\\\\Data/ITEMS.RPQ"), expected);
  EXPECT_EQ(ToHostPath(dir.path() + "\\sollowen\\data\\"), dir / "Sollowen/Data/");
  // From the first part that does not exist on, the rest stays as written.
  EXPECT_EQ(ToHostPath(dir.path() + "\\sollowen\\New\\items.rpq"), dir / "Sollowen/New/items.rpq");
}

// Through a run's folder names as without them.
TEST(WinPath, ALookupTellsWhatAnLstatOfThePathItGivesWould) {
  TempDir dir;
  WriteFile(dir / "Sollowen/Data/Items.rpq", "x");
  ASSERT_EQ(symlink("Items.rpq", (dir / "Sollowen/Data/Link.rpq").c_str()), 0);
  const std::string paths[] = {
      dir / "Sollowen/Data/Items.rpq",   // there as spelled
      dir / "sollowen/data/ITEMS.RPQ",   // there in another case
      dir / "Sollowen/Data/New.rpq",     // a new name in a folder that is there
      dir / "sollowen/data/new.rpq",     // the same, the folder in another case
      dir / "Sollowen/Maps/m.rpq",       // below a folder that is not there
      dir / "Sollowen/Data/Items.rpq/",  // a file asked for as a folder
      dir / "sollowen/data/",            // a folder, so asked for
      dir / "Sollowen/Data/Link.rpq",    // a link: its own
  };
  const std::unique_ptr<FolderNameCache> names = NewFolderNameCache();
  for (FolderNameCache* through : {static_cast<FolderNameCache*>(nullptr), names.get()}) {
    for (const std::string& path : paths) {
      SCOPED_TRACE(path + (through != nullptr ? " through a run's names" : ""));
      const HostPathLookup lookup = LookUpHostPath(path, through);
      EXPECT_EQ(lookup.path, ToHostPath(path));
      struct stat st {};
      const int error = lstat(lookup.path.c_str(), &st) == 0 ? 0 : errno;
      EXPECT_EQ(lookup.error, error);
      if (error == 0) {
        EXPECT_EQ(lookup.st.st_ino, st.st_ino);
        EXPECT_EQ(lookup.st.st_mode, st.st_mode);
      }
    }
  }
}

TEST(WinPath, TwoCaseMatchesAreNotGuessed) {
  TempDir dir;
  MakeDirs(dir / "Data");
  MakeDirs(dir / "DATA");
  EXPECT_EQ(ToHostPath(dir.path() + "/Data"), dir / "Data");
  EXPECT_EQ(ToHostPath(dir.path() + "/data"), dir / "data");
}

TEST(WinPath, RelativePathsStayRelative) {
  TempDir dir;
  WriteFile(dir / "Kit/File.txt", "x");
  std::string old = std::filesystem::current_path();
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string mapped = ToHostPath("kit\\file.txt");
  ASSERT_EQ(chdir(old.c_str()), 0);
  EXPECT_EQ(mapped, "Kit/File.txt");
}

TEST(WinPath, DriveLettersMapThroughTheWinePrefix) {
  TempDir dir;
  std::string prefix = dir / "prefix";
  WriteFile(prefix + "/drive_c/Program Files/Quiveran/Sollowen/data/items.rpq", "x");
  MakeDirs(prefix + "/dosdevices");
  ASSERT_EQ(symlink("../drive_c", (prefix + "/dosdevices/c:").c_str()), 0);
  ScopedEnv env("WINEPREFIX", prefix.c_str());
  EXPECT_EQ(ToHostPath("C:\\program files\\QUIVERAN\\sollowen\\data\\items.rpq"),
            prefix + "/dosdevices/c:/Program Files/Quiveran/Sollowen/data/items.rpq");
  EXPECT_EQ(ToHostPath("c:\\"), prefix + "/dosdevices/c:/");
  EXPECT_EQ(ToHostPath("D:\\x"), prefix + "/dosdevices/d:/x");
}

}  // namespace
}  // namespace pellorin
