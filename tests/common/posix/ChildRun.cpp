/*
 * Runs programs and test bodies in child processes and reports how they ended. RunProgramWith
 * starts a separate program through SpawnProgram, lets both output streams go to files in a
 * temporary folder, and reads them back once WaitForExit has returned. ExitCodeOfArmedChild
 * instead forks the test process and runs a registered body there with a write fault armed.
 */
#include "common/ChildRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "common/TempDir.h"
#include "common/posix/Spawn.h"

namespace pellorin::test {

std::string BuiltProgram(const std::string& relative) {
  const char* build = std::getenv("PELLORIN_BUILD_DIR");
  if (build == nullptr) throw std::runtime_error("PELLORIN_BUILD_DIR is not set");
  return std::string(build) + "/" + relative;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  return RunProgramWith(program, args, {});
}

ProgramResult RunProgramWith(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& extra) {
  TempDir capture;
  const std::string errPath = capture / "err";
  // O_CLOEXEC keeps this descriptor itself out of the started program, which gets only the
  // duplicate that SpawnProgram makes as its standard error.
  const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (errFd < 0) throw std::runtime_error("cannot create " + errPath);
  const pid_t pid = SpawnProgram(program, args, errFd, capture / "out", extra);
  ::close(errFd);
  ProgramResult result;
  result.exitCode = WaitForExit(pid);
  result.out = ReadText(capture / "out");
  result.err = ReadText(errPath);
  return result;
}

int ExitCodeOfArmedChild(const WriteFault& fault, const std::string& name, const std::vector<std::string>& args) {
  const ChildBody body = detail::FindChildBody(name);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    if (body == nullptr) ::_exit(kNoChildBodyExitCode);
    // Armed after the fork, so the fault strikes the child's writes and not the test's own.
    ArmWriteFault(fault);
    body(args);
    ::_exit(0);  // the fault never struck
  }
  return WaitForExit(child);
}

}  // namespace pellorin::test
