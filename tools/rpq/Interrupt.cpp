/*
 * Forwards Ctrl-C handling to the host, with noting_ held for the catcher's lifetime.
 */
#include "Interrupt.h"

#include "Errors.h"
#include "platform/Host.h"

namespace pellorin::rpq {

void EndAtInterrupt() { UsedHost().EndAtInterrupt("rpq: interrupted\n", kExitInterrupted); }

InterruptCatcher::InterruptCatcher() : noting_(UsedHost().NoteInterrupts()) {}

// Defaulted here because deleting noting_ needs InterruptNoting complete, and the header only
// declares it.
InterruptCatcher::~InterruptCatcher() = default;

bool InterruptCatcher::Noted() { return UsedHost().InterruptNoted(); }

}  // namespace pellorin::rpq
