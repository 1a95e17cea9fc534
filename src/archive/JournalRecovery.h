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
  Foreign,     // the journal was made for another file (JournalFormat.h, Identity) or has
               // another format; nothing was written
  Failed,      // reading the journal or writing the archive failed; the journal is still needed
};

// Writes the journal's whole records back into the archive (both open for reading and
// writing), then cuts and syncs the archive.
Restore RestoreFromJournal(FileHandle archive, FileHandle journal);

enum class Recovery {
  NoJournal,   // nothing lay beside the archive
  RolledBack,  // the archive is as before the cut-short update; the journal is gone
  Dropped,     // the journal's head was never whole: it is gone, the archive untouched
  SetAside,    // the journal was not this archive's: it was renamed (SetAsideJournalPath) so
               // that it is never applied, the archive untouched
  Failed,      // a journal is there but could not be opened (another update holds it), read
               // or applied; it is kept, and the archive is not fit to be read
};

// Whether a journal lies at the host path, under exactly that name.
bool JournalLiesAt(const std::string& journalPath);

// When a journal lies at journalPath (exactly), rolls the archive (open for reading and
// writing, held) back from it, then removes the journal and syncs its folder; or sets a
// journal of another file aside. Asks nobody.
Recovery RecoverArchive(FileHandle archive, const std::string& journalPath);

// The first set-aside name beside journalPath that is not taken (SetAsideJournalPath), or ""
// when the first thousand are.
std::string FreeSetAsidePath(const std::string& journalPath);

// Removes the journal and syncs its folder: true when the removal is on the disk.
bool RemoveJournal(const std::string& journalPath);

}  // namespace pellorin
