#pragma once
// How far compressing members has come, on a terminal: bytes done of the total, redrawn as
// each whole percent more is done. Elsewhere it shows nothing, so that a script reads the
// command's summary alone.
#include <cstdint>
#include <optional>
#include <string>

#include "ProgressDisplay.h"

namespace pellorin::rpq {

class CompressionProgress {
public:
  explicit CompressionProgress(std::uint64_t totalBytes);
  // bytes more are done.
  void Advance(std::uint64_t bytes);

private:
  std::optional<ProgressDisplay> display_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  std::uint64_t shownPercent_ = 0;
};

}  // namespace pellorin::rpq
