/*
 * Picks the closing box, testing the stop flag first, so that a stopped run shows none even when
 * copies failed.
 */
#include "RunEnd.h"

#include "Messages.h"

namespace pellorin {

std::optional<RunEndBox> RunEndMessage(bool stopped, const KitWalkReport& report) {
  if (stopped) return std::nullopt;
  const std::string caption(messages::kRunCaption);
  if (!report.failedCopies.empty()) return RunEndBox{FailedCopiesMessage(report), caption, MB_ICONWARNING, false};
  return RunEndBox{std::string(messages::kRunCompleted), caption, MB_OK, true};
}

}  // namespace pellorin
