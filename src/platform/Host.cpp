#include "platform/Host.h"

namespace pellorin {
namespace {

Host* replacing = nullptr;  // a test's host in the place of the default one

}  // namespace

Host& UsedHost() { return replacing != nullptr ? *replacing : Host::Default(); }

HostInUse::HostInUse(Host& host) : before_(replacing) { replacing = &host; }
HostInUse::~HostInUse() { replacing = before_; }

}  // namespace pellorin
