#pragma once
// The registry reader of the program. Only HKEY_LOCAL_MACHINE is read, and only for reading:
// the program reads one value at start-up and never writes. On Windows it is the machine's
// registry; on Linux the Wine prefix's system.reg (platform/RegistryFile).
//
// Key paths: parts separated by "\", empty parts ignored, compared without regard to ASCII
// letter case. A path that starts with "\" is taken from the root; any other from the open
// key, or from the root when none is open. The reader acts as the 32-bit program that the
// game's installer expects: a path whose first part is SOFTWARE is looked for in the 32-bit
// view first (Software\Wow6432Node, on Linux only in a prefix marked "#arch=win64") and then
// in the 64-bit view (Software itself). On Linux a key exists when the file has a line for
// it or for a key below it.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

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
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Selects the root key and closes any open key.
  void SetRootKey(std::uintptr_t root);

  // Opens the key for reading: false when the root is not backed or the key is missing (on
  // Linux also when the prefix, its system.reg or the file's header is missing; the file is
  // read at the first open of this object).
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
  struct State;  // the host's open key and what it has read
  std::uintptr_t root_ = HKEY_CURRENT_USER;
  std::unique_ptr<State> state_;
};

}  // namespace pellorin
