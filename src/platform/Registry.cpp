// What the registry reader does alike on both hosts; the reading itself is the host's.
#include "platform/Registry.h"

namespace pellorin {

void TRegistry::SetRootKey(std::uintptr_t root) {
  CloseKey();
  root_ = root;
}

bool TRegistry::OpenKey(const std::string& key, bool /*canCreate*/) { return OpenKeyReadOnly(key); }

}  // namespace pellorin
