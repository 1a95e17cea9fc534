#pragma once
// Runs the built rpq in a child process, as a script would, and collects what it printed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/TempDir.h"

namespace pellorin::test {

inline std::string RpqPath() {
  const char* build = std::getenv("PELLORIN_BUILD_DIR");
  if (build == nullptr) throw std::runtime_error("PELLORIN_BUILD_DIR is not set");
  return std::string(build) + "/tools/rpq/rpq";
}

struct RpqResult {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// "NAME=value" entries that rpq gets in place of the test's own variables of those names.
using Environment = std::vector<std::string>;

// The environment for rpq: the test's with extra put in. In the sanitizer build a finding must
// not pass for rpq's own exit code 1, so the sanitizer exits with a code of its own.
inline std::vector<std::string> RpqEnvironment(const Environment& extra) {
  std::vector<std::string> env;
  std::string asan = "ASAN_OPTIONS=exitcode=99";
  const auto replaced = [&](const std::string& text) {
    for (const std::string& entry : extra)
      if (text.starts_with(entry.substr(0, entry.find('=') + 1))) return true;
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.starts_with("ASAN_OPTIONS=")) asan = text + ":exitcode=99";
    else if (!replaced(text)) env.push_back(text);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  env.push_back(asan);
  return env;
}

// Starts rpq with args and the given standard error (and standard output on a file); the
// caller waits for it.
inline pid_t SpawnRpq(const std::vector<std::string>& args, int errFd, const std::string& outPath,
                      const Environment& extra = {}) {
  std::vector<std::string> argv{RpqPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  std::vector<std::string> env = RpqEnvironment(extra);
  std::vector<char*> envPointers;
  for (std::string& entry : env) envPointers.push_back(entry.data());
  envPointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

inline int WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs rpq to the end with standard output and standard error on files.
inline RpqResult RunRpq(const std::vector<std::string>& args, const Environment& extra = {}) {
  TempDir capture;
  const std::string errPath = capture / "err";
  const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (errFd < 0) throw std::runtime_error("cannot create " + errPath);
  const pid_t pid = SpawnRpq(args, errFd, capture / "out", extra);
  close(errFd);
  RpqResult result;
  result.exitCode = WaitForExit(pid);
  result.out = ReadText(capture / "out");
  result.err = ReadText(errPath);
  return result;
}

}  // namespace pellorin::test
