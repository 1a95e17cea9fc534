#pragma once
// Child processes started by tests: a built program run to its end with what it printed, and
// a test body run with a write fault armed, as a power cut or a killed program would end it.
//
// A body for a child is a named function of text arguments, registered at namespace scope:
// Linux forks and runs it in the copy of the test; Windows has no fork, so the test program
// starts itself again (for the current test only) and runs the body before any test.
#include <string>
#include <vector>

#include "common/FaultInjection.h"

namespace pellorin::test {

struct ProgramResult {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// The program the build made at relative (as "tools/rpq/rpq") below PELLORIN_BUILD_DIR, with
// the host's suffix for programs.
std::string BuiltProgram(const std::string& relative);

// Runs the program with args, standard input empty, and collects standard output and error
// as text: on Windows the line ends of text mode ("\r\n") read as "\n".
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args);

using ChildBody = void (*)(const std::vector<std::string>& args);

// Registers body under name for ExitCodeOfArmedChild; one object per body, at namespace scope.
class ChildBodyRegistration {
public:
  ChildBodyRegistration(const char* name, ChildBody body);
};

// The exit code of a child that ran the body registered as name on args with the fault armed
// (kWriteFaultExitCode when the fault ended it, 0 when the body returned), or -1 when it did
// not exit normally.
int ExitCodeOfArmedChild(const WriteFault& fault, const std::string& name, const std::vector<std::string>& args);

// The exit code of a child that found no body under the name it was given.
inline constexpr int kNoChildBodyExitCode = 125;

namespace detail {
// The body registered as name, or nullptr.
ChildBody FindChildBody(const std::string& name);
}  // namespace detail

}  // namespace pellorin::test
