#pragma once
// A session of the test's own for the program's run lock (platform/OneRun.h), so that the
// lock of one test is none of another's, nor the player's: on Linux a runtime folder of its
// own ($XDG_RUNTIME_DIR) while the object lives. On Windows the lock is one per Wine prefix,
// which all tests share: the tests that take it run one at a time (tests/CMakeLists.txt).
#include <optional>
#include <string>

#include "common/TempDir.h"

namespace pellorin::test {

class RunLockSession {
public:
  RunLockSession();
  ~RunLockSession();
  RunLockSession(const RunLockSession&) = delete;
  RunLockSession& operator=(const RunLockSession&) = delete;

  // The runtime folder on Linux; "" on Windows.
  std::string Folder() const;

private:
  TempDir folder_;
  std::optional<std::string> old_;
};

}  // namespace pellorin::test
