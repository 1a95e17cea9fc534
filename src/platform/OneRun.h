#pragma once
// One run of the program at a time in the user's session. The first start takes the run lock
// and keeps it until the process ends; a later start finds it held, tells the player, brings
// the first run's window to the front and ends. On Windows the lock is a named mutex in the
// session's namespace; on Linux a whole-file lock (flock) in the user's runtime folder
// ($XDG_RUNTIME_DIR, else a folder of the user's own below the temporary folder). The system
// lets the lock go when its holder ends, however it ends.
#include <memory>
#include <string>

namespace pellorin {

class RunLock {
public:
  enum class Outcome {
    Taken,        // this process holds the lock now
    HeldByOther,  // another run holds it
    Unavailable   // no lock could be made (no private folder for it): the run goes on unguarded
  };

  // Takes the lock without waiting. One holder a process: the lock lives as long as the
  // object, and a second Take in a process that holds it reports HeldByOther.
  static std::unique_ptr<RunLock> Take(Outcome& outcome);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  struct Held;

private:
  explicit RunLock(std::unique_ptr<Held> held);
  std::unique_ptr<Held> held_;
};

// True when a run other than this process holds the lock (while this process holds it, no
// other can): a file held open then is most likely held by that run.
bool OtherRunHoldsRunLock();

// Asks the run that holds the lock to show its window in front, the window whose caption is
// given: on Windows it is brought forward from here, which the system allows the program in
// front (the one the player just started); on Linux the holder is told through
// RunFrontRequestPath.
void BringOtherRunToFront(const std::string& caption);

// A file that a later start rewrites to ask the holder to come to the front, for the holder
// to watch; "" where the starter brings the holder forward itself (Windows), or where there
// is no lock folder.
std::string RunFrontRequestPath();

}  // namespace pellorin
