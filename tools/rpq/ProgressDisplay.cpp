#include "ProgressDisplay.h"

namespace pellorin::rpq {

namespace {

constexpr unsigned kBarWidth = 12;
constexpr unsigned kMarkWidth = 3;

// A mark that runs to and fro across the bar, one cell per step.
std::string BarFor(unsigned step) {
  constexpr unsigned span = kBarWidth - kMarkWidth;
  const unsigned phase = step % (2 * span);
  const unsigned at = phase <= span ? phase : 2 * span - phase;
  std::string bar(kBarWidth, ' ');
  bar.replace(at, kMarkWidth, kMarkWidth, '=');
  return "[" + bar + "]";
}

// Clears the line; the bar line does not wrap, so a long path cannot scroll the terminal.
constexpr std::string_view kClearLine = "\r\x1b[K";
constexpr std::string_view kWrapOff = "\x1b[?7l";
constexpr std::string_view kWrapOn = "\x1b[?7h";

}  // namespace

ProgressDisplay::ProgressDisplay(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

ProgressDisplay::~ProgressDisplay() { EndBar(); }

void ProgressDisplay::Show(std::string_view text) {
  ++steps_;
  if (!terminal_) {
    out_ << text << '\n' << std::flush;
    return;
  }
  out_ << kClearLine;
  if (!barShowing_) out_ << kWrapOff;
  out_ << BarFor(steps_) << ' ' << steps_ << ' ' << text << std::flush;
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
