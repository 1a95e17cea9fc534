#pragma once
// The ways a command ends badly: a usage error (exit 2, a one-line reason), a failure (exit 1,
// a message that names the file and the reason), and Ctrl-C (exit 130).
#include <stdexcept>
#include <string>
#include <string_view>

namespace pellorin::rpq {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// Ctrl-C: the command stopped where it could, and said so after its summary (Interrupt.h).
inline constexpr int kExitInterrupted = 130;

class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A file that could not be read, written or used; the message names it.
class Failure : public std::runtime_error {
public:
  Failure(std::string_view file, std::string_view reason);
};

// The file's path in double quotes, as every message shows it (ShownPath).
std::string Quoted(std::string_view file);
// A member's name, or the name of an entry of a kit, in double quotes, its control bytes
// escaped (EscapedText).
std::string QuotedName(std::string_view name);

}  // namespace pellorin::rpq
