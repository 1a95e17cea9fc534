#pragma once
// The registry reader of the program, an adapter over the host in use's HostRegistry
// (platform/Host.h, which says how key paths are taken and where the values are read). Only
// HKEY_LOCAL_MACHINE is read, and only for reading: the program reads one value at start-up and
// never writes.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace pellorin {

class HostRegistry;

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

  // Opens the key for reading (HostRegistry::OpenKey): false when the root is not backed or
  // the key is missing.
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
  std::uintptr_t root_ = HKEY_CURRENT_USER;
  std::unique_ptr<HostRegistry> registry_;
};

}  // namespace pellorin
