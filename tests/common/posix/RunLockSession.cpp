/*
 * Points XDG_RUNTIME_DIR at a folder of its own while the object lives.
 */
#include "common/RunLockSession.h"

#include <sys/stat.h>

#include <cstdlib>

namespace pellorin::test {

RunLockSession::RunLockSession() {
  // As private as a session's runtime folder is.
  chmod(folder_.path().c_str(), 0700);
  // Kept for the destructor; when the variable was not set, old_ stays empty and the destructor
  // unsets it again.
  if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
  setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
}

RunLockSession::~RunLockSession() {
  if (old_) setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

std::string RunLockSession::Folder() const { return folder_.path(); }

}  // namespace pellorin::test
