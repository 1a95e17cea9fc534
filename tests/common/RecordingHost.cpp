/*
 * Answers a run from plain fields and logs progress, pumps and message boxes in one list, which
 * keeps their order across kinds.
 */
#include "common/RecordingHost.h"

namespace pellorin {

std::string RecordingHost::KitDir() const { return kitDir; }
std::string RecordingHost::InstallDir() const { return installDir; }
bool RecordingHost::AbortRequested() const { return abort; }
void RecordingHost::SetAbortRequested(bool value) { abort = value; }

void RecordingHost::SetProgressText(const std::string& text) { events.push_back("progress " + text); }

void RecordingHost::ProcessMessages() {
  events.push_back("pump");
  ++pumps;
  // The count is already raised, so the first call gets 1; calling an empty std::function would
  // throw.
  if (onPump) onPump(pumps);
}

void RecordingHost::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  events.push_back("message " + caption + " " + text + " " + std::to_string(flags));
  messages.push_back(text);
}

}  // namespace pellorin
