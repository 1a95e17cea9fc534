#include "Interrupt.h"

#include <csignal>

namespace pellorin::rpq {

namespace {

volatile std::sig_atomic_t interrupted = 0;
struct sigaction previous {};

void NoteInterrupt(int) { interrupted = 1; }

}  // namespace

InterruptCatcher::InterruptCatcher() {
  interrupted = 0;
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  // Reads and writes under way go on: the run checks the flag only at its own points.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &previous);
  // A parent may have started the run with SIGINT blocked; one that waits is taken now.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
}

InterruptCatcher::~InterruptCatcher() { sigaction(SIGINT, &previous, nullptr); }

bool InterruptCatcher::Interrupted() const { return interrupted != 0; }

}  // namespace pellorin::rpq
