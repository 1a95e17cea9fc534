#include "platform/WinPath.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "common/TempDir.h"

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

TEST(WinPath, SplittingHelpers) {
  EXPECT_EQ(ExtractFilePath("C:\\Games\\Pellorin.exe"), "C:\\Games\\");
  EXPECT_EQ(ExtractFilePath("/kit/dir/file"), "/kit/dir/");
  EXPECT_EQ(ExtractFilePath("file"), "");
  EXPECT_EQ(ExtractFileName("C:\\Games/itemspatch\\items.rpq"), "items.rpq");
  EXPECT_EQ(ExtractFileName("C:\\Games\\"), "");
  EXPECT_TRUE(EndsInSeparator("C:\\"));
  EXPECT_TRUE(EndsInSeparator("/x/"));
  EXPECT_FALSE(EndsInSeparator("C:\\Games"));
  EXPECT_FALSE(EndsInSeparator(""));
}

TEST(WinPath, PathsBuiltOnAFolderTextTakeItsSeparator) {
  const std::string host(1, kPathSeparator);
  struct Case {
    const char* folder;
    char separator;
    std::string withTrailing;
    std::string joined;  // with "sollowen\data/items.rpq"
    std::string chosen;
  };
  const Case cases[] = {
      {"C:\\Games\\Quiveran\\", '\\', "C:\\Games\\Quiveran\\", "C:\\Games\\Quiveran\\sollowen\\data\\items.rpq",
       "C:\\Games\\Quiveran\\"},
      {"C:\\Games\\Quiveran", '\\', "C:\\Games\\Quiveran\\", "C:\\Games\\Quiveran\\sollowen\\data\\items.rpq",
       "C:\\Games\\Quiveran\\"},
      {"/games/quiveran/", '/', "/games/quiveran/", "/games/quiveran/sollowen/data/items.rpq", "/games/quiveran/"},
      {"/games/quiveran", '/', "/games/quiveran/", "/games/quiveran/sollowen/data/items.rpq", "/games/quiveran/"},
      {"C:/Games/", '/', "C:/Games/", "C:/Games/sollowen/data/items.rpq", "C:/Games/"},
      {"C:\\", '\\', "C:\\", "C:\\sollowen\\data\\items.rpq", "C:\\"},
      {"/", '/', "/", "/sollowen/data/items.rpq", "/"},
      {"D:", '\\', "D:\\", "D:\\sollowen\\data\\items.rpq", "D:\\"},
      {"Quiveran", kPathSeparator, "Quiveran" + host, "Quiveran" + host + "sollowen" + host + "data" + host + "items.rpq",
       "Quiveran" + host},
      {"", kPathSeparator, "", "sollowen" + host + "data" + host + "items.rpq", host},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(SeparatorOf(c.folder), c.separator);
    EXPECT_EQ(WithTrailingSeparator(c.folder), c.withTrailing);
    EXPECT_EQ(JoinPath(c.folder, "sollowen\\data/items.rpq"), c.joined);
    EXPECT_EQ(ChosenFolderText(c.folder), c.chosen);
  }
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
