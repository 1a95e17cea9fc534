#pragma once
// Putting an archive back as it was before an update, from its rollback journal
// (JournalFormat.h): during the update when a write fails, and when the archive is opened
// after an update was cut short.
#include <string>

#include "support/FileAccess.h"

namespace pellorin {

enum class Restore {
  Restored,    // every whole record and the found head written back, the archive cut to its
               // old length and synced
  NotStarted,  // the head is not whole: the archive was never touched; nothing was written
  Foreign,     // the journal has another format; nothing was written
  Failed,      // reading the journal or writing the archive failed; the journal is still needed
};

// Puts the archive (open for reading and writing) back from its own journal, during the
// update that writes it: asks nothing of the archive's state.
Restore RestoreFromJournal(FileHandle archive, FileHandle journal);

enum class Recovery {
  NoJournal,   // nothing lay beside the archive
  RolledBack,  // the archive is as before the cut-short update; the journal is gone
  Dropped,     // the journal's head was never whole, or the archive is as the update found it:
               // the journal is gone, the archive untouched
  Finished,    // the archive is as the update stamped it: the journal is gone, the archive
               // untouched
  SetAside,    // the journal was not this archive's, or the archive is in no state that its
               // update could have left (JournalFormat.h, Identity): it was renamed
               // (SetAsideJournalPath) so that it is never applied, the archive untouched
  Failed,      // a journal is there but could not be opened (another update holds it), read
               // or applied; it is kept, and the archive is not fit to be read
};

// Whether a journal lies at the host path, under exactly that name.
bool JournalLiesAt(const std::string& journalPath);

// When a journal lies at journalPath (exactly), judges the archive (open for reading and
// writing, held) by it (JournalFormat.h, Identity): rolls it back, or leaves it as it is,
// then removes the journal and syncs its folder; or sets the journal aside. Asks nobody.
Recovery RecoverArchive(FileHandle archive, const std::string& journalPath);

// The first set-aside name beside journalPath that is not taken (SetAsideJournalPath), or ""
// when the first thousand are.
std::string FreeSetAsidePath(const std::string& journalPath);

// Removes the journal and syncs its folder: true when the removal is on the disk.
bool RemoveJournal(const std::string& journalPath);

}  // namespace pellorin
