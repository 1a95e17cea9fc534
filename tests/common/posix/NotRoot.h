#pragma once
// Linux only: a test body run by a user that root's folders refuse. As root the body runs in
// a child under the "nobody" ids, since permission bits refuse root nothing; otherwise it runs
// in a child as this user. Its result is the child's exit code (-1 when it did not exit).
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace pellorin::test {

inline int AsNotRoot(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    constexpr unsigned kNobody = 65534;
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(126);
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Makes the folder refuse new files to the body of AsNotRoot: for root, whose folders nobody
// else may write anyway, nothing needs to change.
inline void MakeReadOnlyForNotRoot(const std::string& folder) {
  if (geteuid() != 0)
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
}

}  // namespace pellorin::test
