#pragma once
// One run of the program at a time (platform/OneRun.h): a later start tells the player that
// the program already runs, brings the first run's window to the front and ends, having
// changed nothing; the first run comes to the front when a later start asks it to.
#include <memory>

#include "platform/OneRun.h"

class QWidget;

namespace pellorin {

// The caption by which a later start finds the first run's window.
inline constexpr const char* kMainWindowCaption = "Quiveran PatchKit";

// What a start comes to: whether it goes on, and the lock that it holds while it runs (none
// when no lock could be made: such a start goes on unguarded).
struct RunStart {
  bool goOn = true;
  std::unique_ptr<RunLock> lock;
};

// Takes the run lock for this start. When another run holds it, the player is told so in a
// box (answered before this returns) and that run is asked to the front: the start does not
// go on.
RunStart StartTheOnlyRun();

// While window lives, each request of a later start brings it to the front, or the box or
// chooser that it has open.
void ComeToFrontOnRequest(QWidget& window);

}  // namespace pellorin
