/*
 * Makes names and paths fit to display: separators are unified first, then control bytes are
 * written out as hex, so the result can be longer than the input.
 */
#include "ShownText.h"

#include "platform/WinPath.h"

namespace pellorin::rpq {

namespace {

// The separators of the host: both on Windows; on Linux "/" only, since a "\" is an
// ordinary character of a Linux name.
bool IsHostSeparator(char c) { return c == '/' || (kPathSeparator == '\\' && c == '\\'); }

// byte must be below 256, or the high digit would index past kHex.
void AppendEscaped(std::string& out, unsigned byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace

std::string EscapedText(std::string_view text, bool keepLineEnds) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    // C2 80 to C2 9F encode U+0080 to U+009F, so C2 85 becomes "\xc2\x85" and the second byte is
    // skipped. A C2 that ends the text sees next as 0 and stays.
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      AppendEscaped(out, byte);
      AppendEscaped(out, next);
      ++i;
    } else if ((byte < 0x20 && !(keepLineEnds && byte == '\n')) || byte == 0x7F) {
      AppendEscaped(out, byte);
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

std::string OneSeparator(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (!IsHostSeparator(c)) {
      out += c;
      continue;
    }
    // Index 1 is exempt, so a leading pair survives while a third separator is dropped.
    if (i >= 2 && IsHostSeparator(path[i - 1])) continue;
    out += kPathSeparator == '\\' ? '\\' : c;
  }
  return out;
}

std::string ShownPath(std::string_view path) { return EscapedText(OneSeparator(path)); }

}  // namespace pellorin::rpq
