#include "Interrupt.h"

#include <unistd.h>

#include <csignal>

#include "Errors.h"

namespace pellorin::rpq {

namespace {

volatile std::sig_atomic_t interrupted = 0;
struct sigaction previous {};

void NoteInterrupt(int) { interrupted = 1; }

void EndNow(int) {
  constexpr char kSaid[] = "rpq: interrupted\n";
  // Only calls that are safe in a signal handler; the line is best effort.
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
  ::_exit(kExitInterrupted);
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
  // Reads and writes under way go on: the command checks the flag only at its own points.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, before);
}

}  // namespace

void EndAtInterrupt() { Handle(EndNow, nullptr); }

InterruptCatcher::InterruptCatcher() {
  interrupted = 0;
  Handle(NoteInterrupt, &previous);
  // A parent may have started the command with SIGINT blocked; one that waits is taken now.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
}

InterruptCatcher::~InterruptCatcher() { sigaction(SIGINT, &previous, nullptr); }

bool InterruptCatcher::Noted() { return interrupted != 0; }

}  // namespace pellorin::rpq
