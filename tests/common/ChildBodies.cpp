#include <map>
#include <string>

#include "common/ChildRun.h"

namespace pellorin::test {
namespace {

// Filled during static initialisation, so a function-local map: no order to depend on.
std::map<std::string, ChildBody>& Bodies() {
  static std::map<std::string, ChildBody> bodies;
  return bodies;
}

}  // namespace

ChildBodyRegistration::ChildBodyRegistration(const char* name, ChildBody body) { Bodies()[name] = body; }

ChildBody detail::FindChildBody(const std::string& name) {
  const auto found = Bodies().find(name);
  return found == Bodies().end() ? nullptr : found->second;
}

}  // namespace pellorin::test
