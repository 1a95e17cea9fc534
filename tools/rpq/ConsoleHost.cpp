#include "ConsoleHost.h"

#include <utility>

namespace pellorin::rpq {

ConsoleHost::ConsoleHost(std::string kitDir, std::string installDir, ProgressDisplay& display)
    : kitDir_(std::move(kitDir)), installDir_(std::move(installDir)), display_(display) {}

void ConsoleHost::SetProgressText(const std::string& text) { display_.Show(text); }

void ConsoleHost::ProcessMessages() {
  if (!interrupt_.Interrupted()) return;
  abortRequested_ = true;
  if (!interruptNoted_) {
    display_.Message("rpq: interrupted; the run stops here");
    interruptNoted_ = true;
  }
}

void ConsoleHost::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  std::string line = "rpq: ";
  // The icon is one value in bits 4 to 7, so the warning icon holds the stop icon's bit.
  const unsigned icon = flags & 0xF0u;
  if (icon == MB_ICONSTOP) {
    line += "error: ";
  } else if (icon == MB_ICONWARNING) {
    line += "warning: ";
  }
  display_.Message(line + caption + ": " + text);
}

}  // namespace pellorin::rpq
