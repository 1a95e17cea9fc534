// The registry reader over the host in use's.
#include "platform/Registry.h"

#include "platform/Host.h"
#include "platform/RegistryFile.h"

namespace pellorin {

TRegistry::TRegistry() : registry_(UsedHost().OpenRegistry()) {}
TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(std::uintptr_t root) {
  // The open key belongs to the old root, so it goes before the root changes.
  CloseKey();
  root_ = root;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  // Under another root, such as the initial HKEY_CURRENT_USER, the host is not asked at all.
  return root_ == HKEY_LOCAL_MACHINE && registry_->OpenKey(key);
}

bool TRegistry::OpenKey(const std::string& key, bool /*canCreate*/) { return OpenKeyReadOnly(key); }

std::string TRegistry::ReadString(const std::string& name) {
  const std::optional<RegistryValue> value = registry_->ReadValue(name);
  if (!value) return {};
  // A REG_DWORD (4) throws here, before RegistryText could take its bytes for UTF-16 text.
  if (value->type != REG_SZ && value->type != REG_EXPAND_SZ)
    throw ERegistryException("Invalid data type for '" + name + "'");
  return RegistryText(*value);
}

void TRegistry::CloseKey() { registry_->CloseKey(); }

}  // namespace pellorin
