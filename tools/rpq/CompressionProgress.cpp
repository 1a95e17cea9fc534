/*
 * Adds up the bytes reported and redraws the display only when the whole percentage changes.
 */
#include "CompressionProgress.h"

#include <iostream>

#include "HostFacts.h"

namespace pellorin::rpq {

namespace {

std::string MiB(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

CompressionProgress::CompressionProgress(std::uint64_t totalBytes) : total_(totalBytes) {
  // Without a display Advance returns early, so a total of 0 is never divided by.
  if (StandardErrorIsTerminal() && totalBytes != 0) display_.emplace(std::cerr, true);
}

void CompressionProgress::Advance(std::uint64_t bytes) {
  done_ += bytes;
  if (!display_) return;
  const std::uint64_t percent = done_ * 100 / total_;
  // The first report is drawn even at 0 percent, which shownPercent_ already holds: of 1000 bytes,
  // a first 4 are shown and the next 4 are not.
  if (percent == shownPercent_ && done_ != bytes) return;
  shownPercent_ = percent;
  display_->Show("compressed " + MiB(done_) + " of " + MiB(total_), static_cast<std::size_t>(percent), 100);
}

}  // namespace pellorin::rpq
