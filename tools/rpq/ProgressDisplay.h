#pragma once
// The progress text of a run on standard error. On a terminal it is one line rewritten in
// place: a moving bar (the run knows no total), the number of steps so far and the text;
// elsewhere (a pipe, a log file) every text is a plain line of its own.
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

  // A new progress text.
  void Show(std::string_view text);
  // A line that stays; a bar that is showing is ended first.
  void Message(std::string_view line);

private:
  void EndBar();

  std::ostream& out_;
  bool terminal_;
  bool barShowing_ = false;
  unsigned steps_ = 0;
};

}  // namespace pellorin::rpq
