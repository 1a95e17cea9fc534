// Windows only: the registry reader over the machine's own registry. Each test writes its
// values under a key of its own in the 32-bit view (Wow6432Node) or the 64-bit view, as a
// 32-bit or a 64-bit installer would, and removes the key afterwards.
#include <gtest/gtest.h>

#include <string>

#include "platform/Registry.h"
#include "platform/RegistryFile.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Windows.h"

namespace pellorin {
namespace {

enum class View { Bit32, Bit64 };

// Keys below HKLM\SOFTWARE, named for this process so that parallel tests do not meet.
class RegistryViewsTest : public ::testing::Test {
protected:
  const std::string key = "Pellorin test " + std::to_string(GetCurrentProcessId());

  void TearDown() override {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
      RegDeleteKeyExW(win32::kLocalMachine, WideText("SOFTWARE\\" + key).c_str(), view, 0);
  }

  void Write(View view, const std::string& name, DWORD type, const void* data, DWORD size) {
    HKEY opened = nullptr;
    const REGSAM sam = KEY_SET_VALUE | (view == View::Bit32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY);
    ASSERT_EQ(RegCreateKeyExW(win32::kLocalMachine, WideText("SOFTWARE\\" + key).c_str(), 0, nullptr, 0, sam, nullptr,
                              &opened, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(opened, WideText(name).c_str(), 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(opened);
  }
  void WriteText(View view, const std::string& name, const std::wstring& text) {
    Write(view, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
};

TEST_F(RegistryViewsTest, TheThirtyTwoBitViewComesFirstThenTheSixtyFourBitOne) {
  WriteText(View::Bit64, "workpath", L"D:\\64\\");
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\" + key));
  EXPECT_EQ(reg.ReadString("workpath"), "D:\\64\\");  // only there
  reg.CloseKey();

  WriteText(View::Bit32, "workpath", L"C:\\Games\\\u66f4\u65b0\\");
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\" + key));
  EXPECT_EQ(reg.ReadString("WorkPath"), "C:\\Games\\\xE6\x9B\xB4\xE6\x96\xB0\\");
}

TEST_F(RegistryViewsTest, MissingKeyEmptyValueAndOtherTypes) {
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\SOFTWARE\\" + key));
  EXPECT_EQ(reg.ReadString("workpath"), "");

  WriteText(View::Bit32, "workpath", L"");
  const DWORD number = 5;
  Write(View::Bit32, "number", REG_DWORD, &number, sizeof number);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\" + key));
  EXPECT_EQ(reg.ReadString("workpath"), "");
  EXPECT_EQ(reg.ReadString("absent"), "");
  EXPECT_THROW(reg.ReadString("number"), ERegistryException);

  // Only HKEY_LOCAL_MACHINE is read.
  reg.SetRootKey(HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\SOFTWARE\\" + key));
}

}  // namespace
}  // namespace pellorin
