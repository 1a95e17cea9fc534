#include "ConsoleHost.h"

#include <algorithm>
#include <utility>

#include "ShownText.h"

namespace pellorin::rpq {

ConsoleHost::ConsoleHost(std::string kitDir, std::string installDir, ProgressDisplay& display)
    : kitDir_(std::move(kitDir)), installDir_(std::move(installDir)), display_(display) {}

void ConsoleHost::SetProgressText(const std::string& path) {
  const std::string text = ShownPath(path);
  if (copyNumber_ == 0) {
    display_.Show("archive " + text);
    return;
  }
  // A copy that the preview did not foresee still gets a count that makes sense.
  const std::size_t total = std::max(copiesToMake_, copyNumber_);
  // The bar shows the copies done, not counting the one now under way.
  display_.Show("file " + std::to_string(copyNumber_) + "/" + std::to_string(total) + " " + text, copyNumber_ - 1, total);
  copyNumber_ = 0;
}

void ConsoleHost::CopyProgress(std::size_t number) { copyNumber_ = number; }

void ConsoleHost::MemberProgress(std::size_t number, std::size_t total, std::string_view name) {
  display_.Show("member " + std::to_string(number) + "/" + std::to_string(total) + " " + EscapedText(name), number - 1,
                total);
}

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
  display_.Message(line + caption + ": " + EscapedText(text, true));
}

}  // namespace pellorin::rpq
