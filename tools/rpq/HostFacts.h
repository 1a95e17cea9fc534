#pragma once
// What rpq asks of the host beyond the library: whether standard error is a terminal (for
// progress that redraws one line), its standard streams' mode, how its heap treats large
// blocks, and why an archive cannot be opened for updating.
#include <optional>
#include <string>

namespace pellorin::rpq {

bool StandardErrorIsTerminal();

// Makes standard output and error carry rpq's bytes as they are. On Windows the C runtime would
// write each "\n" as "\r\n"; rpq prints the same bytes on both hosts, so that scripts read one
// form. Nothing to do on Linux.
void UseBinaryStandardStreams();

// Makes each large block of memory (a member's bytes) go back to the system when it is freed,
// so that the compressors' threads do not each keep the largest members' room; the Windows
// heap does so by itself.
void ReturnLargeBlocksWhenFreed();

// The system's reason why the host file cannot be opened for reading and writing, or nothing
// when it can.
std::optional<std::string> ReadWriteRefusal(const std::string& hostPath);

}  // namespace pellorin::rpq
