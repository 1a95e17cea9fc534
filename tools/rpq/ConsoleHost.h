#pragma once
// The run's host on a terminal or in a script: progress and message boxes on standard
// error, Ctrl-C as the Cancel button. Progress texts carry their counts: "file 3/10 PATH"
// for a copy (of the copies the run is to make), "archive PATH" when a package is about to be
// written, "member 5/120 NAME" for each of its members; paths and names as ShownText.h shows
// them.
#include <cstddef>
#include <string>
#include <string_view>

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
  // The copies the run is to make, for the count of each copy.
  void SetCopiesToMake(std::size_t copies) { copiesToMake_ = copies; }

  void SetProgressText(const std::string& path) override;
  void CopyProgress(std::size_t number) override;
  void MemberProgress(std::size_t number, std::size_t total, std::string_view name) override;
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
  std::size_t copiesToMake_ = 0;
  std::size_t copyNumber_ = 0;  // of the copy whose text comes next; 0 when none does
};

}  // namespace pellorin::rpq
