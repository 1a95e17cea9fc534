/*
 * Starts a program with posix_spawn and waits for its end. SpawnProgram holds the arguments and
 * the environment as strings, passes the system pointer arrays into them, and redirects the three
 * standard streams. WaitForExit reaps the process and must be called once for each pid.
 */
#include "common/posix/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace pellorin::test {
namespace {

// In the sanitizer build a finding must not pass for one of the program's own exit codes, so
// the sanitizer exits with a code of its own.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  // Compares up to and including the '=': an extra "PATH=/x" displaces "PATH=/bin" but leaves
  // "PATHS=1" alone.
  const auto replaced = [&extra](const std::string& text) {
    for (const std::string& entry : extra)
      if (text.starts_with(entry.substr(0, entry.find('=') + 1))) return true;
    return false;
  };
  std::vector<std::string> env;
  std::string asan = "ASAN_OPTIONS=exitcode=99";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Options already set are kept, with the exit code appended last so that it overrides an
    // earlier one.
    if (text.starts_with("ASAN_OPTIONS=")) asan = text + ":exitcode=99";
    else if (!replaced(text)) env.push_back(text);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  env.push_back(asan);
  return env;
}

// The pointers lead into texts, which must outlive them unchanged; the closing null ends the list
// for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args, int errFd,
                   const std::string& outPath, const std::vector<std::string>& extra) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = ChildEnvironment(extra);
  const std::vector<char*> argPointers = Pointers(argv);
  const std::vector<char*> envPointers = Pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno.
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program);
  return pid;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  pid_t ended = -1;
  // A signal handler may interrupt the wait while the child still runs, so EINTR tries again.
  while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace pellorin::test
