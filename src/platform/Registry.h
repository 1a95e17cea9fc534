#pragma once
// The registry reader of the program, over the Wine prefix's registry files. Only
// HKEY_LOCAL_MACHINE is backed, by the prefix's system.reg, and only for reading: the
// program reads one value at start-up and never writes.
//
// Key paths: parts separated by "\", empty parts ignored, compared without regard to ASCII
// letter case. A path that starts with "\" is taken from the root; any other from the open
// key, or from the root when none is open. In a prefix marked "#arch=win64" this reader acts
// as the 32-bit program it stands in for: a path whose first part is SOFTWARE is looked for
// under Software\Wow6432Node first and then under Software itself. A key exists when the
// file has a line for it or for a key below it.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/RegistryFile.h"

namespace pellorin {

inline constexpr std::uintptr_t HKEY_CURRENT_USER = 0x80000001u;
inline constexpr std::uintptr_t HKEY_LOCAL_MACHINE = 0x80000002u;

class ERegistryException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TRegistry {
public:
  // Reads nothing yet; the root key is HKEY_CURRENT_USER, which is not backed.
  TRegistry();

  // Selects the root key and closes any open key.
  void SetRootKey(std::uintptr_t root);

  // Opens the key for reading: false when the root is not backed, or when the prefix, its
  // system.reg (or the file's header) or the key is missing. The file is read at the first
  // open of this object.
  bool OpenKeyReadOnly(const std::string& key);

  // Opens the key with full access. This registry cannot be written, so it opens for
  // reading, as OpenKeyReadOnly does, an existing key; a missing key is not created even
  // when canCreate is true, and the open fails.
  bool OpenKey(const std::string& key, bool canCreate);

  // The value of the open key: "" when no key is open or it holds no such value (names
  // without regard to ASCII case). A string or expandable string reads as its text up to
  // its first NUL, unexpanded, in UTF-8. Any other type throws
  // ERegistryException("Invalid data type for 'name'").
  std::string ReadString(const std::string& name);

  void CloseKey();

private:
  const std::optional<std::string>& FileText();

  std::uintptr_t root_ = HKEY_CURRENT_USER;
  bool fileRead_ = false;
  std::optional<std::string> fileText_;
  bool keyOpen_ = false;
  std::string keyPath_;  // normalized
  std::map<std::string, RegistryValue> values_;  // by upper-cased name
};

}  // namespace pellorin
