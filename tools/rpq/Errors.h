#pragma once
// The two ways a command ends badly: a usage error (exit 2, a one-line reason) and a
// failure (exit 1, a message that names the file and the reason).
#include <stdexcept>
#include <string>
#include <string_view>

namespace pellorin::rpq {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A file that could not be read, written or used; the message names it.
class Failure : public std::runtime_error {
public:
  Failure(std::string_view file, std::string_view reason);
};

// The file name in double quotes, as every message shows it.
std::string Quoted(std::string_view file);

}  // namespace pellorin::rpq
