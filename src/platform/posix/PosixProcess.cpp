// The Linux host's process, one division of the back end:
//  - its standard streams (Host::StandardErrorIsTerminal, Host::PrepareStandardStreams);
//  - its heap's treatment of large blocks (Host::ReturnLargeBlocksWhenFreed);
//  - Ctrl-C, SIGINT here (Host::EndAtInterrupt, Host::NoteInterrupts, Host::InterruptNoted).
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include "platform/posix/PosixHost.h"

namespace pellorin {

// --- Standard streams and heap -------------------------------------------------------------------

bool PosixHost::StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void PosixHost::PrepareStandardStreams() {}

void PosixHost::ReturnLargeBlocksWhenFreed() {
  // A fixed threshold: glibc would otherwise raise it after the first large free and serve
  // later large blocks from per-thread arenas that keep them.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

// --- Ctrl-C --------------------------------------------------------------------------------------
namespace {

volatile std::sig_atomic_t interrupted = 0;
// What EndNow says and ends with, set before it is installed.
const char* endSaid = "";
std::size_t endSaidLength = 0;
int endExitCode = 0;

void NoteInterrupt(int) { interrupted = 1; }

void EndNow(int) {
  // Only calls that are safe in a signal handler; the line is best effort.
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, endSaid, endSaidLength);
  ::_exit(endExitCode);
}

bool IgnoredAtStart() {
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

// The ignored SIGINT of a background job is not taken over.
const bool ignored = IgnoredAtStart();

void Handle(void (*handler)(int), struct sigaction* before) {
  struct sigaction action {};
  action.sa_handler = ignored ? SIG_IGN : handler;
  sigemptyset(&action.sa_mask);
  // Reads and writes under way go on: the caller checks the flag only at its own points.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, before);
}

class PosixInterruptNoting final : public InterruptNoting {
public:
  PosixInterruptNoting() {
    interrupted = 0;
    Handle(NoteInterrupt, &previous_);
    // A parent may have started the process with SIGINT blocked; one that waits is taken now.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
  }
  ~PosixInterruptNoting() override { sigaction(SIGINT, &previous_, nullptr); }

private:
  struct sigaction previous_ {};
};

}  // namespace

void PosixHost::EndAtInterrupt(std::string_view said, int exitCode) {
  endSaid = said.data();
  endSaidLength = said.size();
  endExitCode = exitCode;
  Handle(EndNow, nullptr);
}

std::unique_ptr<InterruptNoting> PosixHost::NoteInterrupts() { return std::make_unique<PosixInterruptNoting>(); }

bool PosixHost::InterruptNoted() { return interrupted != 0; }

}  // namespace pellorin
