#pragma once
// RecordingHost: a RunHost that shows nothing and keeps what a run did, for tests, benchmarks
// and fuzz targets. The folders and the stop flag are plain fields to set and read.
#include <functional>
#include <string>
#include <vector>

#include "patch/RunHost.h"

namespace pellorin {

class RecordingHost : public RunHost {
public:
  std::string kitDir;
  std::string installDir;
  bool abort = false;
  // In order: "progress TEXT", "pump", "message CAPTION TEXT FLAGS".
  std::vector<std::string> events;
  // The texts of the message boxes alone, in order.
  std::vector<std::string> messages;
  int pumps = 0;
  // Run at each ProcessMessages with the count of pumps so far: a pending Cancel, say.
  std::function<void(int pump)> onPump;
  bool keepsJournals = true;  // what KeepsJournals answers

  std::string KitDir() const override;
  std::string InstallDir() const override;
  bool AbortRequested() const override;
  void SetAbortRequested(bool value) override;
  void SetProgressText(const std::string& text) override;
  void ProcessMessages() override;
  void MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  bool KeepsJournals() const override { return keepsJournals; }
};

}  // namespace pellorin
