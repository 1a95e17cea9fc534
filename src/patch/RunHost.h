#pragma once
// RunHost: what a patch run needs from whatever shows it. The windows implement it over their
// widgets, tests with a recorder, the console tool over the terminal.
#include <cstddef>
#include <string>
#include <string_view>

namespace pellorin {

// Message box flags, as the program passes them.
inline constexpr unsigned MB_OK = 0x00000000u;
inline constexpr unsigned MB_ICONSTOP = 0x00000010u;
inline constexpr unsigned MB_ICONWARNING = 0x00000030u;

class RunHost {
public:
  virtual ~RunHost() = default;

  // The kit folder: the program's own folder, ending in a separator.
  virtual std::string KitDir() const = 0;
  // The installation folder text exactly as the user sees it (the main window's Label1).
  virtual std::string InstallDir() const = 0;

  // The stop flag: set by Cancel and by a patch application that gives up.
  virtual bool AbortRequested() const = 0;
  virtual void SetAbortRequested(bool value) = 0;

  // The progress text (the progress window's Label2).
  virtual void SetProgressText(const std::string& text) = 0;
  // Handles pending window events once; a pending Cancel sets the stop flag here.
  virtual void ProcessMessages() = 0;
  // Shows a message box and waits until it is closed.
  virtual void MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;

  // Counts for a display that shows them; the windows show the progress text alone. Before
  // each file copy of the walk, just before its progress text: the copies begun so far,
  // this one included.
  virtual void CopyProgress(std::size_t /*number*/) {}
  // Before each member a package writes: its number (from 1), the package's total and its
  // name.
  virtual void MemberProgress(std::size_t /*number*/, std::size_t /*total*/, std::string_view /*name*/) {}

  // Whether the run's archive updates keep their rollback journals. Every run does; only a
  // measure of what the journal costs runs without (RPQ::SetJournal).
  virtual bool KeepsJournals() const { return true; }
};

}  // namespace pellorin
