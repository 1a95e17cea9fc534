#include "HostFacts.h"

#include <malloc.h>
#include <unistd.h>

namespace pellorin::rpq {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void PrepareStandardStreams() {}

void ReturnLargeBlocksWhenFreed() {
  // A fixed threshold: glibc would otherwise raise it after the first large free and serve
  // later large blocks from per-thread arenas that keep them.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}  // namespace pellorin::rpq
