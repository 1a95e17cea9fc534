#pragma once
// The rollback journal of an archive update, and how it is written and read back.
//
// An update rewrites the archive in place, so from its first write until the version stamp
// after Commit the file may not describe its own contents. The journal makes the update and
// that stamp one transaction: it holds the old bytes of every range of the archive that the
// update overwrites within the archive's length at the start, and rolling back writes them
// back and cuts the file to that length (appends need no copy).
//
// Name: the archive's exact host name with ".journal" appended ("items.rpq.journal"), beside
// it; a journal is looked for under that exact name only, never in another letter case, so
// that the journal of a case twin ("Items.rpq") is left to its own archive.
// Layout, every integer little-endian, 32-bit unless marked:
//
//   head     magic 0x4A515052 ("RPQJ"), format 2, archiveLength, fileId (64-bit),
//            sampleLength, sampleCheck, headCheck
//   record   position, length, `length` old bytes from that position, check
//   record   ...  one after another to the end of the file
//
// headCheck is the CRC-32 of the head's first 28 bytes. A record's check is the CRC-32 of its
// position, length and bytes, seeded with headCheck, so that no record left on the disk by
// another journal passes for one of this. Records have a length above 0, lie within
// archiveLength and never overlap: each old byte is saved once.
//
// Identity: a journal applies only to the file it was made for. fileId is the archive's
// identity on its file system (FileIdentity, FileLifecycle.h), and sampleCheck the CRC-32 of
// the archive's sampleLength bytes from offset 48 (the first bytes after its header, at most
// kJournalSampleSize) as the update found them. Before anything is written back, the archive
// must have that fileId, be at least archiveLength long, and its sample bytes, with the
// journal's whole records laid over them, must give sampleCheck. A journal that fails this
// (or has another format) was made for another file: it is set aside (renamed, see
// SetAsideJournalPath) and never applied. Limits: a file replaced by copying into the same
// file (same fileId) whose first sample bytes equal the old archive's passes, and so does
// one that took a removed file's fileId on a file system that reuses them, when its sample
// matches too; both then hold, within the sample, what the old archive held.
//
// Order of writes and syncs. The archive is not opened write-through: its writes may reach
// the disk in any order and at any time until it is synced. The rule: old bytes are on the
// disk in the journal before the archive's write over them, and the archive's new bytes are
// on the disk before the journal goes; appends past archiveLength need neither, since a
// rollback cuts them off. Hence:
//   1. BeginUpdate creates the journal (it must not exist yet) and writes the head and the
//      records of the ranges that the update is bound to overwrite: the header, and the list
//      file's data up to the old end of the file (new members and the rewritten tables go
//      there). Then the journal is synced, then its folder. Only then is the archive touched.
//   2. Before the members of a package are written, the old bytes of all of its
//      replacements in place are appended as records and the journal is synced once
//      (RPQ::ProtectOffers). A write that would still overwrite bytes below archiveLength
//      that are not saved yet (its member was not announced so) gets its record and a sync
//      of its own first.
//   3. SetVersion after Commit writes the header; then the archive is synced once (every
//      write of the update and the stamp), then the journal is removed and its folder synced.
//      That removal is the commit point. A stamp on its own is a transaction of the same form.
//
// Reading it back (RollBack during an update, RecoverArchive in RPQ::Open): a head that is
// short or fails its check was never synced, so the archive was not touched: the journal is
// dropped. Otherwise every record up to the first one that is short or fails its check is
// written back (one that is not whole was never synced, so the archive was not touched in its
// range), the archive is cut to archiveLength and synced, and only then is the journal removed
// and its folder synced. Doing this again after a crash in the middle gives the same result.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archive/RPQFormat.h"

namespace pellorin {

inline constexpr std::string_view kJournalSuffix = ".journal";
inline constexpr std::uint32_t kJournalMagic = 0x4A515052;  // "RPQJ"
inline constexpr std::uint32_t kJournalFormat = 2;
inline constexpr std::uint32_t kJournalHeadSize = 32;
inline constexpr std::uint32_t kJournalSampleOffset = kArchiveHeadSize;  // right after the header
inline constexpr std::uint32_t kJournalSampleSize = 4096;
inline constexpr std::uint32_t kRecordStartSize = 8;  // position, length
inline constexpr std::uint32_t kRecordCheckSize = 4;

// The journal's host path for an archive path (Windows-style or host).
std::string JournalPathFor(std::string_view archivePath);
// Where a journal that does not belong to the archive beside it is put: its path with
// ".stale" appended, and from the second on ".stale-2", ".stale-3" ... (number 1, 2 ...).
std::string SetAsideJournalPath(std::string_view journalPath, unsigned number);

struct JournalHead {
  std::uint32_t archiveLength = 0;
  std::uint64_t fileId = 0;
  std::uint32_t sampleLength = 0;
  std::uint32_t sampleCheck = 0;
  std::uint32_t seed = 0;  // headCheck: the seed of every record's check
};

// The head of a new journal; seed is computed here.
std::array<std::uint8_t, kJournalHeadSize> EncodeJournalHead(const JournalHead& head);
// Nothing when the bytes are not a whole, checked head of a journal of this format.
std::optional<JournalHead> DecodeJournalHead(std::span<const std::uint8_t, kJournalHeadSize> bytes);
// Whether the bytes begin with the journal's magic but name another format: a journal, but
// not one that can be applied here.
bool IsJournalOfAnotherFormat(std::span<const std::uint8_t> bytes);

struct RecordStart {
  std::uint32_t position = 0;
  std::uint32_t length = 0;
};

std::array<std::uint8_t, kRecordStartSize> EncodeRecordStart(RecordStart start);
RecordStart DecodeRecordStart(std::span<const std::uint8_t, kRecordStartSize> bytes);

}  // namespace pellorin
