#pragma once
// Linux only: a program started with a standard error of the test's choosing (a pipe, a
// terminal), for tests that talk to it while it runs, or run with variables of their choosing.
#include <sys/types.h>

#include <string>
#include <vector>

#include "common/ChildRun.h"

namespace pellorin::test {

// Starts program with args, standard input empty, standard output on the file outPath and
// standard error on errFd, and the test's environment with the "NAME=value" entries of extra
// in place of its own; the caller waits for it.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args, int errFd,
                   const std::string& outPath, const std::vector<std::string>& extra = {});

// RunProgram (common/ChildRun.h) with the "NAME=value" entries of extra in place of the
// test's own variables of those names.
ProgramResult RunProgramWith(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& extra);

// The exit code once the process has ended; -1 when it did not exit normally.
int WaitForExit(pid_t pid);

}  // namespace pellorin::test
