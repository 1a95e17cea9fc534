#pragma once
// What an archive object holds and the steps its operations take (RPQ.h has the operations
// themselves): open, lookup and read in RPQ.cpp, updating in RPQUpdate.cpp, the room rule
// in RPQRoom.cpp. Only those and the tests' door (RPQTestAccess.h) include it.
#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ByteRanges.h"
#include "archive/NameHash.h"
#include "archive/RPQ.h"
#include "archive/RollbackJournal.h"
#include "support/FileAccess.h"
#include "support/Lzo.h"
#include "support/UniqueFile.h"

namespace pellorin {

// Where an object stands with its archive, and the call that moves it on:
//
//            Open               BeginUpdate               Commit                SetVersion
//   Closed ------> Open -----------------------> Updating ------> Committed ----------------> Open
//                   |  ^                            |                 |
//                   |  | SetVersion alone           | a write fails   | a write, the sync or the end
//                   +--+ (its own transaction)      v                 v of the journal fails
//                                                 Failed <------------+
//
// - Open: the header and the tables are loaded; no hold of a transaction, no journal.
// - Updating: the hold of a transaction, its journal begun, the list text in listBuffer.
// - Committed: every write of the update done, the journal still able to undo them; the
//   transaction waits for SetVersion's stamp. BeginUpdate keeps it first, Close keeps it.
// - Failed: a write failed; the archive was rolled back and the hold let go. No call writes
//   again: BeginUpdate, UpdateFile, ProtectOffers, Commit and SetVersion answer
//   RPQ_WRITE_FAILED until Close (or Open, which closes first).
// - SetVersion on an Open archive takes the hold and a journal, stamps and keeps it, all
//   within the call; it ends Open, or Failed when the stamp or its keeping fails.
// - Close from any state ends Closed: an Updating archive is rolled back, a Committed one kept.
enum class RPQState { Closed, Open, Updating, Committed, Failed };

struct RPQ::Impl {
  Impl();

  std::int32_t Open(std::string_view path, ReadHold hold);
  void Close();
  RPQHashEntry* FindHashEntry(std::string_view name);
  RPQBlockEntry* FindBlock(std::string_view name);
  std::int32_t ReadFile(std::string_view name, std::uint8_t* destination);
  bool ReadStored(const RPQBlockEntry& block, std::uint8_t* destination);

  std::int32_t BeginUpdate();
  std::int32_t UpdateFile(std::string_view name, const std::uint8_t* data, std::uint32_t storedSize,
                          std::uint32_t fileSize, std::uint32_t flags, std::uint32_t major, std::uint32_t minor);
  bool Replaces(std::string_view name, std::uint32_t major, std::uint32_t minor);
  std::int32_t CheckRoom(std::span<const Offer> offers);
  std::int32_t ProtectOffers(std::span<const Offer> offers);
  void ForeseeList(std::span<const Offer> offers);
  std::int32_t Commit();
  std::int32_t SetVersion(std::uint32_t major, std::uint32_t minor);

  bool IsOpen() const { return state != RPQState::Closed; }

  // Where UpdateFile puts an offer of a lowered name, and the block it replaces.
  enum class Placement { Add, NoBlock, LeaveAlone, Append, InPlace };
  struct Placed {
    Placement placement;
    RPQBlockEntry* block;
  };
  Placed Place(std::string_view lowered, std::uint32_t storedSize, std::uint32_t major, std::uint32_t minor);

  std::int32_t AddFile(std::string_view name, const std::uint8_t* data, std::uint32_t storedSize,
                       std::uint32_t fileSize, std::uint32_t flags, std::uint32_t major, std::uint32_t minor);
  std::int32_t ReplaceInPlace(std::string_view name, const std::uint8_t* data, std::uint32_t storedSize,
                              std::uint32_t fileSize, std::uint32_t flags, std::uint32_t major, std::uint32_t minor);
  std::int32_t ReplaceAppend(std::string_view name, const std::uint8_t* data, std::uint32_t storedSize,
                             std::uint32_t fileSize, std::uint32_t flags, std::uint32_t major, std::uint32_t minor);
  // The entries the block ring still takes. It never fills up: a ring whose next index is its
  // start is read as empty, so one of its hashTableSize entries always stays free.
  std::uint32_t FreeRingEntries() const;
  // Claims a hash slot for a new name (HashChains.h); the caller sets entry->blockIndex.
  std::int32_t AllocHashSlot(std::string_view name, RPQHashEntry*& entry, std::uint32_t& slot);
  // Recomputes blockCount from the ring indices and writes the ring's entries in use at
  // header.blockTableOffset in one write; the table then ends blockCount * 28 bytes further.
  std::int32_t WriteBlockTable();
  // The one place where an update writes to the file (the journal alone writes its mark and
  // puts the archive back): saves the old bytes to the journal, then seeks to position and
  // writes all of bytes; or fails the update (FailWrites) and returns RPQ_WRITE_FAILED (also
  // for every write after a failed one).
  std::int32_t WriteAt(std::uint32_t position, std::span<const std::uint8_t> bytes);
  // Takes the hold of a transaction (in place of a Reading hold kept from Open) and makes
  // sure the file is still what this object loaded; RPQ_OK, or RPQ_IN_USE or RPQ_BEING_READ
  // with no hold.
  std::int32_t HoldUnchanged();
  // Starts the journal of a transaction that will overwrite the ranges (the hold taken), or
  // none when the journal is skipped; false, with the hold released, when it cannot be made.
  bool BeginJournal(std::span<const ByteRange> ranges);
  // Committed to Open: syncs the archive, then removes the journal, and releases the hold;
  // false (and Failed) when either fails.
  bool KeepCommitted();
  // To Failed, after a failed write: no more writes, and the archive rolled back from the
  // journal, its tables read here again; the hold released.
  void FailWrites();
  // Whether member data ending at dataEnd still leaves room below 2 GiB for what Commit
  // writes behind it: the list text of listLength bytes at its worst-case compressed size
  // and both tables.
  bool FitsBelowLimit(std::uint64_t dataEnd, std::uint32_t listLength, std::uint32_t blockCount) const;
  // Lets the list text and ForeseeList's work go.
  void EndUpdate();
  // The list text of length bytes compressed (compressedSize its length): ForeseeList's when
  // it foresaw this text, else compressed now; nullptr when that fails.
  const std::uint8_t* PackedListText(std::uint32_t length, std::uint32_t& compressedSize);

  std::array<char, kNameBufferSize> archivePath{};
  std::vector<RPQHashEntry> hashTable;
  std::vector<RPQBlockEntry> blockTable;  // the block ring, by ring index
  std::uint32_t slotCount = 0;
  std::uint32_t slotMask = 0;
  UniqueFile fileHandle;  // none while Closed
  CryptTable cryptTable;
  RPQHeader header;  // the open archive's (state not Closed)
  TLzo compressor;
  std::unique_ptr<std::uint8_t[]> listBuffer;  // listCapacity + 16 bytes while Updating
  std::uint32_t listCapacity = 0;
  // ForeseeList's text and its compression, with a work area of its own (the shared one may
  // be in use on this thread meanwhile); the result is the compressed bytes, or nullptr. The
  // compression is waited for before the text and the packer go (the future is destroyed
  // first).
  struct ForeseenList {
    std::vector<std::uint8_t> text;
    TLzo packer{LzoWorkMemory::Own};
    std::future<const std::uint8_t*> packed;
  };
  std::unique_ptr<ForeseenList> foreseenList;  // while Updating
  std::uint32_t firstFreeSlot = 0;             // no free hash slot lies below it
  RPQState state = RPQState::Closed;
  std::string journalPath;  // beside the open archive
  RollbackJournal journal;  // active while Updating or Committed (and within a lone SetVersion)
  Journal journalMode = Journal::Kept;
  bool readingHeld = false;  // the Reading hold of Open is kept (ReadHold::UntilClose)
  std::vector<std::string> openProblems;
  std::optional<HostFailure> openFailure;
};

}  // namespace pellorin
