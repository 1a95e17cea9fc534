#pragma once
// The journal of one archive update as it is written (format and order of syncs in
// JournalFormat.h): it marks the archive for the time of the transaction, saves the old bytes
// of each range before the archive's own write goes over them, each byte once, and either
// goes away with the mark when the update is kept or puts the archive back.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/ByteRanges.h"
#include "archive/JournalFormat.h"
#include "support/UniqueFile.h"

namespace pellorin {

class RollbackJournal {
public:
  RollbackJournal() = default;
  // Closes the journal without deciding anything: one still active stays on the disk, for
  // the next Open of the archive to roll back.
  ~RollbackJournal();
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  bool Active() const { return handle_.Valid(); }

  // Starts the journal of an update of archive (open for reading and writing, archiveLength
  // bytes long): creates it at path (there must be none) with the archive's head, saves the
  // ranges (clipped to archiveLength; the head needs no record), syncs it, then its folder;
  // then marks the archive and syncs it. False when any of that fails; no journal is then
  // left and the archive is as it was (or, when putting it back fails too, the journal stays
  // for the next Open).
  bool Begin(FileHandle archive, std::string path, std::uint32_t archiveLength, std::span<const ByteRange> ranges);

  // To be called before the archive's bytes in ranges are written: saves the ones below the
  // old length that are not saved yet and syncs the journal once for all of them. True at once
  // when there are none or no journal is active.
  bool Protect(std::span<const ByteRange> ranges);

  // Keeps the update. The archive must be synced first (every write of the transaction);
  // then its header as it stands is saved as the stamp record and the journal synced, the
  // mark goes and the archive is synced, and the journal is removed and its folder synced.
  // False when any of that fails before the removal (the journal then stays active, so that
  // the update can still be rolled back) or when the removal may not be on the disk (the
  // journal is gone all the same).
  bool Finish();

  // Puts the archive back as it was at Begin and removes the journal. False when that fails;
  // the journal then stays on the disk for the next Open, and is no longer active here.
  bool RollBack();

private:
  // Saves what ranges hold below the old length and is not saved yet; saved tells whether
  // that made any record.
  bool SaveMissing(std::span<const ByteRange> ranges, bool& saved);
  bool Save(ByteRange range);
  // The stamp record: the archive's header as it stands.
  bool SaveStamp();
  bool Flush();
  // Before the archive was touched: removes the journal and closes it; false.
  bool Abandon();
  bool Sync();
  void Close();

  FileHandle archive_ = 0;
  UniqueFile handle_;  // none: no journal
  std::string path_;
  std::uint32_t archiveLength_ = 0;
  JournalHead head_;
  std::uint64_t length_ = 0;  // bytes written to the journal so far
  ByteRanges saved_;
  std::vector<std::uint8_t> pending_;  // written at the next Flush
};

// For benchmarks: the largest journal written since the last call.
std::uint64_t TakeLargestJournalLength();

}  // namespace pellorin
