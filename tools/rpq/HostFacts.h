#pragma once
// What rpq asks of the host beyond the library: whether standard error is a terminal (for
// progress that redraws one line) and why an archive cannot be opened for updating.
#include <optional>
#include <string>

namespace pellorin::rpq {

bool StandardErrorIsTerminal();

// The system's reason why the host file cannot be opened for reading and writing, or nothing
// when it can.
std::optional<std::string> ReadWriteRefusal(const std::string& hostPath);

}  // namespace pellorin::rpq
