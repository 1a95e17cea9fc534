/*
 * Each function forwards to the host object in use, so nothing here branches on the platform.
 */
#include "HostFacts.h"

#include "platform/Host.h"

namespace pellorin::rpq {

bool StandardErrorIsTerminal() { return UsedHost().StandardErrorIsTerminal(); }

void PrepareStandardStreams() { UsedHost().PrepareStandardStreams(); }

void ReturnLargeBlocksWhenFreed() { UsedHost().ReturnLargeBlocksWhenFreed(); }

}  // namespace pellorin::rpq
