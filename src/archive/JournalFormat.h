#pragma once
// The rollback journal of an archive update, and how it is written and read back.
//
// An update rewrites the archive in place, so from its first write until the version stamp
// after Commit the file may not describe its own contents. The journal makes the update and
// that stamp one transaction: it holds the archive's head (preamble and header) and the old
// bytes of every other range of the archive that the update overwrites within the archive's
// length at the start, and rolling back writes them back and cuts the file to that length
// (appends need no copy).
//
// Name: the archive's exact host name with ".journal" appended ("items.rpq.journal"), beside
// it; a journal is looked for under that exact name only, never in another letter case, so
// that the journal of a case twin ("Items.rpq") is left to its own archive.
// Layout, every integer little-endian, 32-bit unless marked:
//
//   head     magic 0x4A515052 ("RPQJ"), format 3, archiveLength, fileId (64-bit),
//            foundHead (the archive's first 48 bytes as the update found them), headCheck
//   record   position, length, `length` bytes, check
//   record   ...  one after another to the end of the file
//
// headCheck is the CRC-32 of the head's first 68 bytes. A record's check is the CRC-32 of its
// position, length and bytes, seeded with headCheck, so that no record left on the disk by
// another journal passes for one of this. A record of old bytes lies within 48 and
// archiveLength, has a length above 0 and overlaps no other: each old byte is saved once.
// The stamp record (position 0xFFFFFFFF, length 40) holds the header as the update stamped
// it; it comes last.
//
// The mark. While the transaction runs, the archive's preamble is the mark: magic 0x55515052
// ("RPQU") and headCheck in place of the header tag, so that nothing reads the file as an
// archive, and no file but this journal's archive carries it. The header and the rest change
// only while the mark is on the disk, and the mark goes only once they are on the disk too.
//
// Identity: a journal is applied only to the archive in a state that its own update, or its
// rollback, could have left. Before anything is written, the archive's first 48 bytes are
// read, and (JournalArchiveState):
//  - the head found: the update never reached the disk (or its rollback did, whole). Nothing
//    is written; the journal is removed when the archive has its fileId (FileIdentity,
//    FileLifecycle.h), set aside otherwise;
//  - the preamble found and the stamped header: the update is on the disk, whole. Nothing is
//    written; the journal is removed or set aside as for the head found;
//  - a preamble whose every byte is the mark's or the found one's, and not the found one
//    (the mark whole, or torn in its writing or removal): the update, or a rollback, was cut
//    short. The archive is rolled back, whatever its header and its file identity, when it is
//    at least archiveLength long (a rollback only cuts), and the journal is set aside otherwise;
//  - anything else, or a found head whose preamble is not an archive's: another file. Nothing
//    is written; the journal is set aside (renamed, see SetAsideJournalPath), never applied.
// A journal of another format (1 and 2 among them) is set aside the same way: format 2 proved
// its archive by file identity and a sample of its first bytes, which a file copied in passes.
// Stored archives rely on nothing of this: the mark lives only while a transaction runs.
// Limits: a file put in the archive's place that begins with the head as found, or with the
// preamble and the header as stamped, is left as it is, whatever follows; it then loses
// nothing. A file that carries this journal's mark, a copy of the archive as the update left
// it, is rolled back, even where it was changed afterwards behind its first 8 bytes. A torn
// write of the preamble is told apart only byte by byte. The file identity decides only
// whether a journal with nothing left to do is removed or set aside: a file system that gives
// a removed file's identity to the file copied in gets it removed. An archive whose journal
// is lost while it is marked is not an archive until it is put back: no Open reads it half
// written.
//
// Order of writes and syncs. The archive is not opened write-through: its writes may reach
// the disk in any order and at any time until it is synced. The rule: old bytes are on the
// disk in the journal before the archive's write over them, the mark is on the disk before
// anything else of the archive changes, every other write of the archive is on the disk
// before the mark goes, and the archive without its mark is on the disk before the journal
// goes; appends past archiveLength need no copy, since a rollback cuts them off. Hence:
//   1. BeginUpdate (or a stamp on its own) creates the journal (it must not exist yet) and
//      writes the head and the records of the ranges that the update is bound to overwrite:
//      the list file's data up to the old end of the file (new members and the rewritten
//      tables go there). Then the journal is synced, then its folder. Then the archive is
//      marked and synced. Only then is anything else of the archive touched.
//   2. Before the members of a package are written, the old bytes of all of its
//      replacements in place are appended as records and the journal is synced once
//      (RPQ::ProtectOffers). A write that would still overwrite bytes below archiveLength
//      that are not saved yet (its member was not announced so) gets its record and a sync
//      of its own first.
//   3. Commit writes the header, and SetVersion after it the header again (under the mark;
//      a stamp on its own writes it once, and Close after an unstamped Commit keeps Commit's);
//      then the archive is synced (every write of the update and the stamp), the stamp
//      record is appended and the journal synced, the found preamble is written back over
//      the mark and the archive synced, then the journal is removed and its folder synced.
//      That removal is the commit point.
//
// Reading it back (RollBack during an update, RecoverArchive in RPQ::Open): a head that is
// short or fails its check was never synced, so the archive was not touched: the journal is
// dropped. Otherwise every record of old bytes up to the first one that is short or fails its
// check is written back (one that is not whole was never synced, so the archive was not
// touched in its range), then the found header, the archive is cut to archiveLength and
// synced; then the found preamble goes over the mark and the archive is synced again, and
// only then is the journal removed and its folder synced. Doing this again after a crash in
// the middle gives the same result: until the preamble is back the mark says to roll back,
// and after it the head found says that there is nothing left to do. An archive found as it
// was found or as it was stamped is synced before its journal is removed, since a run killed
// right after it wrote the preamble leaves that preamble in the system's cache only.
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
inline constexpr std::uint32_t kJournalFormat = 3;
inline constexpr std::uint32_t kJournalHeadSize = 72;
inline constexpr std::uint32_t kRecordStartSize = 8;  // position, length
inline constexpr std::uint32_t kRecordCheckSize = 4;
inline constexpr std::uint32_t kStampRecordPosition = 0xFFFFFFFFu;
inline constexpr std::uint32_t kArchiveMarkMagic = 0x55515052;  // "RPQU"

using ArchiveHead = std::array<std::uint8_t, kArchiveHeadSize>;
using HeaderBytes = std::array<std::uint8_t, kHeaderSize>;
using PreambleBytes = std::array<std::uint8_t, kPreambleSize>;

// The journal's host path for an archive path (Windows-style or host).
std::string JournalPathFor(std::string_view archivePath);
// Where a journal that does not belong to the archive beside it is put: its path with
// ".stale" appended, and from the second on ".stale-2", ".stale-3" ... (number 1, 2 ...).
std::string SetAsideJournalPath(std::string_view journalPath, unsigned number);

struct JournalHead {
  std::uint32_t archiveLength = 0;
  std::uint64_t fileId = 0;
  ArchiveHead foundHead{};
  std::uint32_t seed = 0;  // headCheck: the seed of every record's check, and the mark's tag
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

// The preamble that marks the archive of the journal with this head while it runs.
PreambleBytes ArchiveMark(const JournalHead& head);

// What the archive's first 48 bytes say of it, to the journal with this head and, when it
// holds one, this stamp record (Identity, above).
enum class JournalArchiveState {
  AsFound,  // the head as the update found it
  Stamped,  // the found preamble and the header as the update stamped it
  Marked,   // the mark, whole or torn: cut short in the update or in its rollback
  Other,    // another file
};
JournalArchiveState StateOfArchive(const JournalHead& head, const std::optional<HeaderBytes>& stamp,
                                   std::span<const std::uint8_t, kArchiveHeadSize> archiveHead);

}  // namespace pellorin
