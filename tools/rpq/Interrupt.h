#pragma once
// Ctrl-C during a run: the first SIGINT is only noted, so that the run can stop at its next
// check, as after the progress window's Cancel, and never in the middle of a write.
namespace pellorin::rpq {

class InterruptCatcher {
public:
  // Catches SIGINT from now on, until destruction restores what was there before.
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  // True once a SIGINT has arrived since construction.
  bool Interrupted() const;
};

}  // namespace pellorin::rpq
