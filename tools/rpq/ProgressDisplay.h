#pragma once
// The progress of a run on standard error. On a terminal it is one line rewritten in place:
// a bar filled as far as the count has come (when the text has one) and the text;
// elsewhere (a pipe, a log file) every text is a plain line of its own.
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace pellorin::rpq {

class ProgressDisplay {
public:
  ProgressDisplay(std::ostream& out, bool terminal);
  ~ProgressDisplay();  // ends a bar that is showing
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // A new progress text; done of total (total 0: no count) fills the bar.
  void Show(std::string_view text, std::size_t done = 0, std::size_t total = 0);
  // A line that stays; a bar that is showing is ended first.
  void Message(std::string_view line);

private:
  void EndBar();

  std::ostream& out_;
  bool terminal_;
  bool barShowing_ = false;
};

}  // namespace pellorin::rpq
