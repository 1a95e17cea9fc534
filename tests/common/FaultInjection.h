#pragma once
// Fault injection for tests: strikes one write, or one step, made through the host in use,
// which it watches while armed (common/WatchedHost.h over Host::Default()): the file access
// layer, the file lifecycle, the platform's file copy and folder sync all make their steps
// through it. Production code never arms it.
//
// The power cut keeps its books from those steps alone and undoes through portable calls:
//  - per file (by path, followed across renames): its content as of its last sync, taken
//    before the first write or truncation since then that is not write-through, and where
//    that first write went; Synced forgets both; a write-through write goes into it;
//  - per folder: the creations, removals (with the removed file's synced content) and
//    renames (with the content of the file replaced) made since the folder's last sync, an
//    unnamed file's link counting as a creation; FolderSynced forgets those of that folder;
//  - the unnamed files still open, which nothing on the disk names: their books go with them
//    when they are closed, and a strike leaves them gone;
//  - the files made since arming (Created, followed across renames), for a cut that writes
//    back the others' data.
// At the strike every file still open is closed (as the host has it), every file
// changed since its sync gets its synced content back (only where its first write went, for a
// file whose first write alone is lost), and, unless the names are kept, every change of a
// folder not synced since is undone, the latest first; then the process ends with
// kWriteFaultExitCode.
#include <cstdint>

namespace pellorin {

struct WriteFault {
  enum class Kind {
    Count,       // nothing fails: only counts the writes and steps
    Fail,        // write number `at` returns 0 and writes nothing
    FailOnward,  // write number `at` and every write after it return 0, as a disk that is full
    Stop,        // at write number `at` the process ends at once (std::_Exit, no destructors run)
    PowerCut,    // at step number `at` the power goes: what was not synced is lost (above)
  };
  Kind kind = Kind::Count;
  std::uint64_t at = 0;  // the write (or, for PowerCut, the step) struck, counted from 1 after arming
  // Stop, and PowerCut at a write: how many of that write's first bytes reach the file;
  // always a part: at most all but its last byte.
  std::uint32_t partialBytes = 0;
  // PowerCut: the folders keep their unsynced changes, as a file system that has committed
  // its own journal of names but not the files' data; otherwise those changes are undone.
  bool namesKept = false;
  // PowerCut: the files that were there before arming keep every write, as when the system
  // wrote their data back before the power went; only files made since lose what was not
  // synced. This is what a file opened without write-through may come to, and what shows
  // that a file's writes need the syncs of another one before them.
  bool oldDataWrittenBack = false;
  // PowerCut: the files that were there before arming keep every write since their last sync
  // but the first, as when the system wrote their data back in another order than it was
  // written and the power went before the first; files made since lose what was not synced.
  // This is what shows that a file's writes need a sync of the same file between them.
  bool firstWriteLost = false;
};

// The exit status of a process ended by a Stop or PowerCut fault.
inline constexpr int kWriteFaultExitCode = 86;

// Arms the fault and starts counting writes and steps from 0.
void ArmWriteFault(const WriteFault& fault);
void DisarmWriteFault();
// The writes asked for since the fault was armed (struck ones included).
std::uint64_t WritesSinceArmed();
// The steps since the fault was armed: writes, truncations, file syncs, creations (named or
// not), removals, renames, links and folder syncs.
std::uint64_t StepsSinceArmed();
// With a PowerCut armed: the power goes now, between two steps. Does not return.
[[noreturn]] void PowerCutNow();

}  // namespace pellorin
