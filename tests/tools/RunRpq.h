#pragma once
// Runs the built rpq in a child process, as a script would, and collects what it printed.
#include <string>
#include <vector>

#include "common/ChildRun.h"
#include "common/TempDir.h"
#include "platform/WinPath.h"

namespace pellorin::test {

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline std::string RpqPath() { return BuiltProgram("tools/rpq/rpq"); }

using RpqResult = ProgramResult;

inline RpqResult RunRpq(const std::vector<std::string>& args) { return RunProgram(RpqPath(), args); }

// A path that the test built as rpq shows it: on Windows with "\" throughout.
inline std::string Shown(std::string path) {
  for (char& c : path)
    if (c == '/') c = kPathSeparator;
  return path;
}

}  // namespace pellorin::test
