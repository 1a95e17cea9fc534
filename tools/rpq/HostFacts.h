#pragma once
// What rpq asks of the host beyond the library: whether standard error is a terminal (for
// progress that redraws one line), its standard streams' mode, and how its heap treats large
// blocks, asked of the host in use (platform/Host.h).
namespace pellorin::rpq {

bool StandardErrorIsTerminal();

// Makes standard output and error carry rpq's UTF-8 bytes as they are. On Windows the C runtime
// would write each "\n" as "\r\n", and a console would read the bytes in its own code page:
// rpq prints the same bytes on both hosts, so that scripts read one form, and a console shows
// the Chinese texts. Nothing to do on Linux.
void PrepareStandardStreams();

// Makes each large block of memory (a member's bytes) go back to the system when it is freed,
// so that the compressors' threads do not each keep the largest members' room; the Windows
// heap does so by itself.
void ReturnLargeBlocksWhenFreed();

}  // namespace pellorin::rpq
