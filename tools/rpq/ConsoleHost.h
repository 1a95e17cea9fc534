#pragma once
// The run's host on a terminal or in a script: progress and message boxes on standard
// error, Ctrl-C as the Cancel button.
#include <string>

#include "Interrupt.h"
#include "ProgressDisplay.h"
#include "patch/RunHost.h"

namespace pellorin::rpq {

class ConsoleHost : public RunHost {
public:
  // kitDir ends in a separator; installDir is the installation folder text as the windows
  // would hold it.
  ConsoleHost(std::string kitDir, std::string installDir, ProgressDisplay& display);

  std::string KitDir() const override { return kitDir_; }
  std::string InstallDir() const override { return installDir_; }
  bool AbortRequested() const override { return abortRequested_; }
  void SetAbortRequested(bool value) override { abortRequested_ = value; }
  void SetProgressText(const std::string& text) override;
  // A Ctrl-C that arrived since the last call stops the run here, as Cancel would.
  void ProcessMessages() override;
  // The box's caption and text as one line on standard error.
  void MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

private:
  std::string kitDir_;
  std::string installDir_;
  ProgressDisplay& display_;
  InterruptCatcher interrupt_;
  bool abortRequested_ = false;
  bool interruptNoted_ = false;
};

}  // namespace pellorin::rpq
