#include "common/FileAttributes.h"

#include <stdexcept>

#include "platform/win32/WideText.h"
#include "platform/win32/Windows.h"
#include "support/FileAccess.h"

namespace pellorin::test {
namespace {

// The folder bit is the system's to keep; no other bit is the same as none at all.
DWORD Settable(DWORD bits) {
  bits &= ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
  return bits == 0 ? FILE_ATTRIBUTE_NORMAL : bits;
}

}  // namespace

void SetReadOnly(const std::string& path) {
  const std::wstring wide = WideText(path);
  const DWORD now = GetFileAttributesW(wide.c_str());
  if (now == INVALID_FILE_ATTRIBUTES || !SetFileAttributesW(wide.c_str(), Settable(now | FILE_ATTRIBUTE_READONLY)))
    throw std::runtime_error("cannot make " + path + " read-only");
}

bool SetAttributeBits(const std::string& path, std::uint32_t bits) {
  return SetFileAttributesW(WideText(path).c_str(), Settable(bits)) != 0;
}

}  // namespace pellorin::test
