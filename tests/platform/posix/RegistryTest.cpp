/*
 * Checks how TRegistry reads string values from the system.reg text of a Wine prefix. The fixture
 * points WINEPREFIX at a temporary folder, and each test writes the registry text there before a
 * new TRegistry opens a key in it. The order of calls matters: the root key is set first, then a
 * key is opened, and only then do reads find values. Keys that cannot be opened give false,
 * missing values an empty text, and values of another type an exception.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "common/TempDir.h"

namespace pellorin {
namespace {

using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

// Every registry text needs this first line to be accepted. Backslashes are doubled in the file
// and again in the C++ literals, so four in a key line below stand for one in the key's name.
const std::string kHead = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";

// A Wine prefix of its own for each test, set as $WINEPREFIX while the test runs.
class RegistryTest : public ::testing::Test {
protected:
  TempDir dir;
  std::string prefix = dir / "prefix";
  // Stays empty when the variable was not set, so that TearDown removes it instead of leaving an
  // empty value. It holds a copy because setenv may invalidate the pointer from getenv.
  std::optional<std::string> saved_;

  void SetUp() override {
    if (const char* old = getenv("WINEPREFIX")) saved_ = old;
    setenv("WINEPREFIX", prefix.c_str(), 1);
  }
  void TearDown() override {
    if (saved_) setenv("WINEPREFIX", saved_->c_str(), 1);
    else unsetenv("WINEPREFIX");
  }
  void WriteSystemReg(const std::string& body) { WriteFile(prefix + "/system.reg", kHead + body); }
};

TEST_F(RegistryTest, ReadsTheInstallationFolder) {
  WriteSystemReg("[Software\\\\Morvessa\\\\Quiveran] 1700000000\n"
                 "#time=1da1b2c3d4e5f60\n"
                 "\"WorkPath\"=\"C:\\\\Games\\\\Quiveran\\\\\"\n"
                 "\"expand\"=str(2):\"%ProgramFiles%\\\\Quiveran\\\\\"\n"
                 "\"wide\"=hex(1):43,00,3a,00,5c,00,f4,66,b0,65,00,00,78,00\n"
                 "\"nul\"=\"C:\\\\Games\\0junk\"\n");
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Morvessa\\Quiveran", false));
  // Key and value names match in any letter case: the file says "WorkPath" and "Software".
  EXPECT_EQ(reg.ReadString("workpath"), "C:\\Games\\Quiveran\\");
  // A str(2) value comes back as stored; the variable between the percent signs is not expanded.
  EXPECT_EQ(reg.ReadString("EXPAND"), "%ProgramFiles%\\Quiveran\\");
  // hex(1) holds UTF-16 with the low byte first, so 43,00 is "C". The pair 00,00 ends the text,
  // and the 78,00 after it is dropped. The result is UTF-8.
  EXPECT_EQ(reg.ReadString("wide"), "C:\\\xE6\x9B\xB4\xE6\x96\xB0");
  EXPECT_EQ(reg.ReadString("nul"), "C:\\Games");
  EXPECT_EQ(reg.ReadString("missing"), "");
  reg.CloseKey();
  // With no key open a read gives the same empty text as a missing value does; it does not throw.
  EXPECT_EQ(reg.ReadString("workpath"), "");
}

TEST_F(RegistryTest, OtherTypesAreAnError) {
  WriteSystemReg("[Software\\\\Morvessa\\\\Quiveran]\n"
                 "\"workpath\"=dword:00000001\n"
                 "\"blob\"=hex:43,00,00,00\n"
                 "\"multi\"=hex(7):43,00,00,00,00,00\n");
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Morvessa\\Quiveran"));
  for (const char* name : {"workpath", "blob", "multi"}) {
    try {
      reg.ReadString(name);
      // Reached only when ReadString did not throw. It records the failure and lets the loop go on
      // to the other types.
      ADD_FAILURE() << name << " read as a string";
    } catch (const ERegistryException& error) {
      EXPECT_EQ(std::string(error.what()), "Invalid data type for '" + std::string(name) + "'");
    }
  }
}

TEST_F(RegistryTest, KeysThatDoNotOpen) {
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Morvessa\\Quiveran", false));  // no prefix
  MakeDirs(prefix);
  TRegistry noFile;
  noFile.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(noFile.OpenKey("\\SOFTWARE\\Morvessa\\Quiveran", false));
  // The key itself is in the file, so only the wrong first line can make the open fail.
  WriteFile(prefix + "/system.reg", "not a registry\n[Software\\\\Morvessa\\\\Quiveran]\n");
  TRegistry noHeader;
  noHeader.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(noHeader.OpenKey("\\SOFTWARE\\Morvessa\\Quiveran", false));

  // Neighbours that a loose comparison would confuse: "MorvessaQuiveran" lacks the separator, and
  // "Oth" below is just the beginning of "Other".
  WriteSystemReg("[Software\\\\Morvessa\\\\Other]\n\"workpath\"=\"x\"\n[Software\\\\MorvessaQuiveran]\n");
  TRegistry reg2;
  EXPECT_FALSE(reg2.OpenKey("\\SOFTWARE\\Morvessa\\Other", false));  // the root is not set yet
  reg2.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg2.OpenKey("\\SOFTWARE\\Morvessa\\Quiveran", false));
  EXPECT_FALSE(reg2.OpenKey("\\SOFTWARE\\Morvessa\\Quiveran", true));  // nothing is created
  EXPECT_FALSE(reg2.OpenKey("\\SOFTWARE\\Morvessa\\Oth", false));
  // The file has no section for this key; the path of its subkey "Other" is enough for it to open.
  EXPECT_TRUE(reg2.OpenKey("\\software\\morvessa", false));  // a key with only subkeys exists
  EXPECT_EQ(reg2.ReadString("workpath"), "");
  // Without a leading backslash the name continues from the key opened just before, so this
  // reaches Software\Morvessa\Other.
  EXPECT_TRUE(reg2.OpenKey("Other", false));  // relative to the open key
  EXPECT_EQ(reg2.ReadString("workpath"), "x");
}

TEST_F(RegistryTest, Win64PrefixLooksInWow6432NodeFirst) {
  const std::string both = "[Software\\\\Morvessa\\\\Quiveran]\n\"workpath\"=\"native\"\n"
                           "[Software\\\\Wow6432Node\\\\Morvessa\\\\Quiveran]\n\"workpath\"=\"wow\"\n";
  // Only "#arch=win64" puts the Wow6432Node copy first; a text without an arch line reads like
  // win32. The last row shows the fallback: a win64 prefix that has just the native key still
  // gives "native".
  struct Case {
    std::string arch, body, expected;
  };
  const Case cases[] = {
      {"#arch=win64\n", both, "wow"},
      {"#arch=win32\n", both, "native"},
      {"", both, "native"},
      {"#arch=win64\n", "[Software\\\\Morvessa\\\\Quiveran]\n\"workpath\"=\"native\"\n", "native"},
  };
  for (const Case& c : cases) {
    WriteSystemReg(c.arch + "\n" + c.body);
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Morvessa\\Quiveran")) << c.arch;
    EXPECT_EQ(reg.ReadString("workpath"), c.expected) << c.arch;
  }
}

}  // namespace
}  // namespace pellorin
