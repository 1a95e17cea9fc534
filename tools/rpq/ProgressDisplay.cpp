#include "ProgressDisplay.h"

#include <algorithm>

namespace pellorin::rpq {

namespace {

constexpr std::size_t kBarWidth = 12;

std::string BarFor(std::size_t done, std::size_t total) {
  const std::size_t filled = std::min(kBarWidth, done * kBarWidth / total);
  return "[" + std::string(filled, '=') + std::string(kBarWidth - filled, ' ') + "]";
}

// Clears the line; the bar line does not wrap, so a long path cannot scroll the terminal.
constexpr std::string_view kClearLine = "\r\x1b[K";
constexpr std::string_view kWrapOff = "\x1b[?7l";
constexpr std::string_view kWrapOn = "\x1b[?7h";

}  // namespace

ProgressDisplay::ProgressDisplay(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

ProgressDisplay::~ProgressDisplay() { EndBar(); }

void ProgressDisplay::Show(std::string_view text, std::size_t done, std::size_t total) {
  if (!terminal_) {
    // One write for the line: the stream may be unbuffered, and a run shows one per file.
    out_ << (std::string(text) + '\n') << std::flush;
    return;
  }
  out_ << kClearLine;
  if (!barShowing_) out_ << kWrapOff;
  if (total != 0) out_ << BarFor(done, total) << ' ';
  out_ << text << std::flush;
  barShowing_ = true;
}

void ProgressDisplay::Message(std::string_view line) {
  EndBar();
  out_ << line << '\n' << std::flush;
}

void ProgressDisplay::EndBar() {
  if (!barShowing_) return;
  out_ << '\n' << kWrapOn << std::flush;
  barShowing_ = false;
}

}  // namespace pellorin::rpq
