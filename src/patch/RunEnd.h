#pragma once
// The box that ends a run, the same for the windows and the console tool: after a run that
// was not stopped, the completion text, or the failed copies' text with the warning icon,
// under the caption "Quiveran更新". A stopped run (Cancel, or a patch application that gave up
// with its own message) ends without a box.
#include <optional>
#include <string>

#include "KitWalk.h"

namespace pellorin {

struct RunEndBox {
  std::string text;
  std::string caption;
  unsigned flags = 0;
  bool completed = false;  // the completion box: nothing failed
};

std::optional<RunEndBox> RunEndMessage(bool stopped, const KitWalkReport& report);

}  // namespace pellorin
