/*
 * Changes no environment variable here, so there is nothing to restore.
 */
#include "common/RunLockSession.h"

namespace pellorin::test {

RunLockSession::RunLockSession() = default;
RunLockSession::~RunLockSession() = default;

std::string RunLockSession::Folder() const { return {}; }

}  // namespace pellorin::test
