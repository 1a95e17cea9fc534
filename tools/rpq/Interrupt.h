#pragma once
// Ctrl-C (SIGINT on Linux, Ctrl-C or Ctrl-Break in a Windows console). A command that only
// reads ends at once with kExitInterrupted (Errors.h), saying so on standard error. A command
// that writes holds an InterruptCatcher while it works: the Ctrl-C is only noted, so that the
// command stops at its next check (a run as after the progress window's Cancel), never in the
// middle of a write, prints its summary, and ends with kExitInterrupted as well. On Linux a
// SIGINT that the parent made the program ignore (a job in the background of a script) stays
// ignored. Handled by the host in use (platform/Host.h).
#include <memory>
#include <string_view>

#include "Errors.h"

namespace pellorin {
class InterruptNoting;
}

namespace pellorin::rpq {

// Makes a Ctrl-C end the program at once from now on, as a command that only reads wants it.
// Called once, at the start.
void EndAtInterrupt();

class InterruptCatcher {
public:
  // Notes a Ctrl-C from now on, until destruction restores what was there before.
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  // True once a Ctrl-C has arrived since construction.
  bool Interrupted() const { return Noted(); }

  // For a command that stops at this point: throws Failure naming the file, with what the
  // stop leaves of it, once a Ctrl-C has arrived.
  void StopIfInterrupted(std::string_view file, std::string_view leftAs) const {
    if (Interrupted()) throw Failure(file, "interrupted; " + std::string(leftAs));
  }

  // True once a Ctrl-C has arrived while a catcher was there.
  static bool Noted();

private:
  std::unique_ptr<InterruptNoting> noting_;
};

}  // namespace pellorin::rpq
