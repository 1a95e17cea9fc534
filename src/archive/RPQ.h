#pragma once
// RPQ: one open archive. Open loads the header and both tables into memory; lookups walk a
// chain in memory; ReadFile reads (and, where stored compressed, decompresses) one member.
// The updating operations (RPQUpdate.cpp) add and replace members in place, then rewrite the
// list file, the block table, the hash table and the header. An update and the SetVersion
// after it are one transaction, kept safe by a rollback journal beside the archive
// (JournalFormat.h): cut short anywhere, the archive opens again as it was before the update.
//
// The library raises nothing and logs nothing: results are the codes of RPQResults.h (0 or a
// non-negative count for success) or null from lookups.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/RPQFormat.h"
#include "archive/RPQResults.h"
#include "platform/HostFailure.h"

namespace pellorin {

class RPQ {
public:
  RPQ();
  ~RPQ();
  RPQ(const RPQ&) = delete;
  RPQ& operator=(const RPQ&) = delete;

  // Opens the archive at path (Windows-style or host) for reading and writing, others may
  // read and write it too. Writes are not write-through: an update syncs the archive once,
  // before its journal goes (JournalFormat.h). A journal beside it, left by an update that
  // was cut short, rolls it back first (without asking anyone). 0, or
  // RPQ_OPEN_FAILED for a file that cannot be opened, a path of 260 bytes or more, a journal
  // that cannot be applied, or a file that breaks one of the invariants (RPQVerify.h);
  // RPQ_IN_USE when another update holds the archive (FileTakeHold, FileLifecycle.h); the
  // object is then closed, even if another archive was open. Open holds the archive while it
  // loads (a Reading hold, which other Opens share) or rolls back (an Updating hold), so that
  // it never reads an update under way. With ReadHold::UntilClose it keeps the Reading hold
  // until Close, or until BeginUpdate or a lone SetVersion lets it go for the hold of a
  // transaction (whether they get that or not): the members that ReadFile reads are then
  // those of the tables loaded, since no update can start meanwhile (it is refused with
  // RPQ_BEING_READ).
  enum class ReadHold { WhileLoading, UntilClose };
  std::int32_t Open(std::string_view path, ReadHold hold = ReadHold::WhileLoading);
  // The invariants (RPQVerify.h) that the last Open found broken, at most a few dozen
  // lines; empty after a success or when the file could not be opened or read.
  const std::vector<std::string>& OpenProblems() const;
  // Why the last Open could not open the file itself, as the host had it (what it was doing,
  // the system's code and text); nothing after a success or when the open came further.
  const std::optional<HostFailure>& OpenFailure() const;
  // Closes the archive, if any. An update not committed is rolled back (the archive is as it
  // was before BeginUpdate); one committed but not yet stamped by SetVersion is kept, since
  // the file is whole, unstamped, so that the package applies again.
  void Close();
  // The header's version pair; both left unchanged when no archive is open.
  void GetVersion(std::uint32_t& major, std::uint32_t& minor) const;

  // Lookups ignore ASCII letter case; a name ends at its first NUL. Null when not found, when
  // no archive is open or when the name is 260 bytes or longer. The entries point into the
  // tables and stay valid until Close.
  RPQHashEntry* FindHashEntry(std::string_view name);
  RPQBlockEntry* FindBlock(std::string_view name);

  // Reads a member into destination, which must have room for fileSize bytes when the member
  // is compressed and storedSize bytes otherwise; never writes more. Returns the bytes placed
  // (fileSize or storedSize), 0 when there is no such member (destination untouched),
  // RPQ_READ_FAILED when the data cannot be read whole or does not decompress to exactly
  // fileSize bytes, RPQ_TOO_LARGE for a fileSize of 2 GiB or more.
  std::int32_t ReadFile(std::string_view name, std::uint8_t* destination);
  // Reads the stored bytes of block (an entry of this archive's ring) as they are, never
  // decompressed, into destination, which must have room for block.storedSize bytes: for
  // copying a member into a package. False when they cannot be read whole.
  bool ReadStored(const RPQBlockEntry& block, std::uint8_t* destination);

  // Name hash of kind 0, 1 or 2 (NameHash.h); stops at an embedded NUL.
  std::uint32_t HashName(std::string_view name, std::uint32_t kind) const;

  // Updating, in this order: BeginUpdate, any number of UpdateFile, Commit, SetVersion (the
  // states these calls move the object through are drawn in RPQImpl.h). A write that fails
  // rolls the archive back at once to what it was at BeginUpdate (the tables here are read
  // again from it) and ends the update with RPQ_WRITE_FAILED.
  //
  // From BeginUpdate (or a SetVersion on its own) until the transaction is stamped or rolled
  // back, this object holds the archive (FileTakeHold). It takes the hold first and then
  // reads the header and tables again: when they are not the ones this object has (another
  // run updated the file since Open), or a journal lies beside the archive, it refuses with
  // RPQ_IN_USE rather than reload, since its caller chose what to write from what it read.
  // Holding it, it removes from the archive's folder the temporary files that copies and new
  // archives cut short left there (RemoveStaleCopyTemps, platform/CopyFile.h).
  // When the hold cannot be had because readers hold the archive (another object opened with
  // ReadHold::UntilClose, or an Open loading), it refuses with RPQ_BEING_READ instead.
  //
  // Loads the list file's text for editing: returns its length (fileSize), RPQ_NO_UPDATE when
  // the archive has no list file, RPQ_NOT_UPDATABLE when it cannot carry an update,
  // RPQ_READ_FAILED when it cannot be read as exactly fileSize bytes, RPQ_UPDATE_OPEN,
  // RPQ_NOT_OPEN or RPQ_WRITE_FAILED (an earlier write of this archive failed, or the journal
  // cannot be made; the archive is then untouched), RPQ_IN_USE or RPQ_BEING_READ (above),
  // RPQ_NO_MEMORY (no buffer for the list text; the archive is untouched). A committed update still waiting for its SetVersion is kept first.
  std::int32_t BeginUpdate();
  // Offers one member: data holds storedSize bytes in stored form. A new name is added with
  // the flags given; a member whose version pair is older than (major, minor) is replaced
  // (it keeps its flags, with bit 0 set: replacement data must be compressed); any other is
  // left alone with RPQ_OK. Refusals change nothing: RPQ_NO_UPDATE, RPQ_NAME_REFUSED,
  // RPQ_NAME_TAKEN, RPQ_NO_ROOM, RPQ_NO_BLOCK, RPQ_TOO_LARGE, RPQ_READ_FAILED (data is null
  // while storedSize is not 0). RPQ_WRITE_FAILED ends the update: nothing after it reports
  // success.
  std::int32_t UpdateFile(std::string_view name, const std::uint8_t* data, std::uint32_t storedSize,
                          std::uint32_t fileSize, std::uint32_t flags, std::uint32_t major, std::uint32_t minor);
  // Whether UpdateFile with this name and version pair would replace a member the archive
  // holds (and so mark it compressed); false without an open update.
  bool Replaces(std::string_view name, std::uint32_t major, std::uint32_t minor);
  // What UpdateFile will be offered, as far as where the data goes depends on it.
  struct Offer {
    std::string_view name;
    std::uint32_t storedSize = 0;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
  };
  // Whether the archive has room for the members that these offers would add, whatever their
  // versions: each name it does not hold takes an entry of the block ring and a free hash slot;
  // names with equal hashes are one member, whatever their letter case, and a name that
  // UpdateFile refuses adds nothing. Needs no update open. RPQ_OK, RPQ_NO_ROOM, RPQ_NO_BLOCK (a
  // name with a hash entry but no block entry, at which the update would stop part way),
  // RPQ_NOT_OPEN or RPQ_NO_MEMORY.
  std::int32_t CheckRoom(std::span<const Offer> offers);
  // Before a run of UpdateFile calls (the members of a package): saves the old bytes that
  // these offers, made in this order, would overwrite in place to the journal, syncing it
  // once, so that their writes need no sync of their own. Each offer is placed as the archive
  // stands now: an earlier offer of the same name may change that, which costs at most a
  // range saved for nothing or a sync of the write's own. 0, RPQ_NO_UPDATE, RPQ_NO_MEMORY
  // (nothing saved, the update stays open) or RPQ_WRITE_FAILED (the update is then rolled
  // back and dead).
  std::int32_t ProtectOffers(std::span<const Offer> offers);
  // Before a run of UpdateFile calls: starts compressing, beside them, the list text as
  // these offers, made in this order, will leave it (each new name added once), so that
  // Commit finds it compressed or nearly so. Commit takes that work only when the text came
  // out so, and compresses the text itself otherwise, or where no thread could be had.
  void ForeseeList(std::span<const Offer> offers);
  // Writes the compressed list text, the block table and the hash table behind it, then the
  // header, and ends the update. 0, RPQ_NO_UPDATE, RPQ_COMPRESS_FAILED or RPQ_TOO_LARGE
  // (nothing written, the update stays open) or RPQ_WRITE_FAILED.
  std::int32_t Commit();
  // Stamps the version pair into the header on disk; after Commit this ends the transaction
  // (the journal is removed), on its own the stamp is a transaction of its own. 0,
  // RPQ_NOT_OPEN, RPQ_UPDATE_OPEN (an update that did not commit must not be stamped),
  // RPQ_IN_USE or RPQ_BEING_READ (on its own only) or RPQ_WRITE_FAILED (the archive is then
  // as before the update and the stamp).
  std::int32_t SetVersion(std::uint32_t major, std::uint32_t minor);

  // Whether this object's transactions keep a rollback journal, from the next BeginUpdate or
  // lone SetVersion on: they do unless told to skip it, which only a measure of what the
  // journal costs does, since a transaction without one that is cut short leaves the archive
  // damaged.
  enum class Journal { Kept, Skipped };
  void SetJournal(Journal journal);

  // Read-only views for callers that check or report.
  bool IsOpen() const;
  const RPQHeader* Header() const;
  std::span<const RPQHashEntry> HashTable() const;
  // The block ring by ring index (hashTableSize positions; those not in use are zero).
  std::span<const RPQBlockEntry> BlockRing() const;
  // From a BeginUpdate that succeeded to its Commit, a failed write or Close.
  bool Updating() const;

private:
  friend struct RPQTestAccess;

  // The fields and the private steps (RPQImpl.h), kept out of this header so that its
  // users see the operations alone.
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace pellorin
