#pragma once
// An archive file held for reading through a read-only handle of its own (a Reading hold,
// support/FileLifecycle.h) for as long as the object lives: no update of the archive can
// start meanwhile (RPQ::BeginUpdate refuses with RPQ_BEING_READ), and none was under way when
// the hold was taken, so that whatever reads the file meanwhile, through any handle, reads it
// whole. For readers that do not read through one RPQ (which keeps a hold of its own with
// RPQ::ReadHold::UntilClose), such as a check of the whole file.
#include <string>

#include "support/UniqueFile.h"

namespace pellorin {

class ArchiveReadingHold {
public:
  // path: a Windows-style or host path. Takes the hold without waiting.
  explicit ArchiveReadingHold(const std::string& path);
  ~ArchiveReadingHold();
  ArchiveReadingHold(const ArchiveReadingHold&) = delete;
  ArchiveReadingHold& operator=(const ArchiveReadingHold&) = delete;

  // False when the file could not be opened for reading (then nothing is held).
  bool Opened() const { return file_.Valid(); }
  // False when it could not be opened, or an update holds it.
  bool Held() const { return held_; }

private:
  UniqueFile file_;
  bool held_ = false;
};

}  // namespace pellorin
