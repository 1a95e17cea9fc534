#pragma once
// Putting an archive back as it was before an update, from its rollback journal
// (JournalFormat.h): during the update when a write fails, and when the archive is opened
// after an update was cut short.
#include <string>

#include "support/FileAccess.h"

namespace pellorin {

enum class Restore {
  Restored,    // every whole record written back, the archive cut to its old length and synced
  NotStarted,  // the head is not whole: the archive was never touched; nothing was written
  Foreign,     // the archive is shorter than the journal says, which no update leaves behind:
               // the journal belongs to another file; nothing was written
  Failed,      // reading the journal or writing the archive failed; the journal is still needed
};

// Writes the journal's whole records back into the archive (both open for reading and
// writing), then cuts and syncs the archive.
Restore RestoreFromJournal(FileHandle archive, FileHandle journal);

enum class Recovery {
  NoJournal,   // nothing lay beside the archive
  RolledBack,  // the archive is as before the cut-short update; the journal is gone
  Dropped,     // the journal was not whole or not this archive's; it is gone, the archive untouched
  Failed,      // a journal is there but could not be opened (another update holds it), read
               // or applied; it is kept, and the archive is not fit to be read
};

// When a journal lies at journalPath, rolls the archive (open for reading and writing) back
// from it, then removes the journal and syncs its folder. Asks nobody.
Recovery RecoverArchive(FileHandle archive, const std::string& journalPath);

// Removes the journal and syncs its folder: true when the removal is on the disk.
bool RemoveJournal(const std::string& journalPath);

}  // namespace pellorin
