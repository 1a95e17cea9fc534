#pragma once
// Builds whole archive files from a list of members, for tests, benchmarks, fuzz seeds and
// the tools. The result is what the writing side leaves behind:
//
//   preamble, header | gap up to dataStart | member data in list order, the list file's data
//   last | block table | hash table
//
// Members take ring indices blockRingStart, blockRingStart + 1, ... in list order, the list
// file after them, and their hash slots are claimed one by one by the same rule as adding a
// member to an open archive (HashChains.h), so the order of the list decides the chains.
//
//   ArchivePlan plan;
//   plan.hashTableSize = 64;
//   plan.members = {{.name = "a.txt", .content = Bytes("hello"), .compressed = true}};
//   std::optional<ArchiveImage> image = BuildArchive(plan);
//   image->WriteFile(path);             // or image->Bytes()
//
// An ArchiveImage keeps every record decoded, so a test may change a field (a nextSlot, a
// fileOffset, the preamble) and take the bytes again to get a damaged archive. Bytes() and
// WriteFile() lay the block table out from header.blockRingStart and blockCount, which must
// then still lie within the ring.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/NameHash.h"
#include "archive/RPQFormat.h"
#include "support/Lzo.h"

namespace pellorin {

class NewArchiveFile;

struct ArchiveMember {
  std::string name;
  std::vector<std::uint8_t> content;
  bool compressed = false;  // stored as LZO1X (flags bit 0); otherwise stored as it is
  std::uint32_t versionMajor = 0;
  std::uint32_t versionMinor = 0;
  std::uint32_t extraFlags = 0;           // other flag bits, carried as given
  std::optional<std::uint32_t> fileSize;  // recorded instead of the content's length
};

struct ArchivePlan {
  std::vector<ArchiveMember> members;
  std::uint32_t hashTableSize = 16;  // a power of two, above the number of members + list file
  std::uint32_t blockRingStart = 0;
  std::uint32_t versionMajor = 0;
  std::uint32_t versionMinor = 0;
  std::uint32_t reserved = 0;
  bool listFile = true;                 // add "(listfile)" after the members
  std::optional<std::string> listText;  // its exact text (a final NUL only if included here);
                                        // default: the lower-cased names, 0x0D between, NUL after
  bool listFileCompressed = true;
  std::uint32_t dataStart = kArchiveHeadSize;  // position of the first member's data; the gap is zeros (a hole on disk)
};

struct ArchiveImage {
  RPQPreamble preamble;
  RPQHeader header;
  std::vector<RPQHashEntry> hashTable;   // hashTableSize slots
  std::vector<RPQBlockEntry> blockRing;  // hashTableSize ring positions; unused ones zero
  std::uint32_t dataStart = kArchiveHeadSize;
  std::vector<std::uint8_t> data;  // every member's stored bytes, from dataStart on

  // The file: long enough for the head, the data and both tables at the header's offsets.
  std::vector<std::uint8_t> Bytes() const;
  // Creates or replaces the host file at path; gaps stay holes, so a file near 2 GiB is cheap.
  // The file is written beside path under a temporary name (platform/CopyTempName.h), synced
  // and renamed over it, so that a failure leaves an old file as it was; a path that names
  // anything but a regular file (a fifo, a folder, a link) is refused. A rollback journal
  // left beside a replaced archive is removed afterwards.
  bool WriteFile(const std::string& path) const;
  // Puts the head, the data and both tables into file.
  bool WriteTo(NewArchiveFile& file) const;
};

// The lower-cased names joined by 0x0D, with the final NUL: the list text the builder derives.
std::string ListTextOf(const std::vector<ArchiveMember>& members);

// Where a placed member's stored bytes go: their file position and the bytes; false stops the
// build.
using ArchiveDataSink = std::function<bool(std::uint64_t position, std::span<const std::uint8_t> stored)>;

// The builder's layout made one member at a time, each member's stored bytes handed to a sink
// at their file position instead of being kept: for archives larger than memory. The same
// plan, members and order give the same file as BuildArchive.
class ArchiveAssembler {
public:
  // Starts the layout of the plan (its members are not placed) for memberCount members; nullopt
  // for the plan-wide refusals of BuildArchive.
  static std::optional<ArchiveAssembler> Start(const ArchivePlan& plan, std::uint64_t memberCount,
                                               std::string* error = nullptr);

  // Places the next member (compressing its content when m.compressed) and puts its stored
  // bytes; false for BuildArchive's refusals of one member, beyond memberCount, or when put fails.
  bool Add(const ArchiveMember& m, const ArchiveDataSink& put, std::string* error = nullptr);

  // Places the list file when the plan asks for one and fills in the header: an image with
  // every record and no data (its data went to the sinks).
  std::optional<ArchiveImage> Finish(const ArchiveDataSink& put, std::string* error = nullptr);

private:
  ArchiveAssembler() = default;

  ArchivePlan plan_;  // without members
  std::uint64_t memberCount_ = 0;
  std::uint64_t placed_ = 0;
  std::unique_ptr<CryptTable> crypt_;
  std::unique_ptr<TLzo> lzo_;
  ArchiveImage image_;
  std::uint32_t firstFree_ = 0;
  std::uint32_t ringIndex_ = 0;
  std::uint64_t nextOffset_ = 0;
  std::string listText_;  // the derived list text so far, without its NUL
};

// The archive of the plan, or nullopt (with the reason in *error when given) when the plan
// cannot be built: a table size that is not a power of two, a ring start outside the table, too
// many members for the ring, a name of 260 bytes or more, a name given twice, positions at or
// beyond 2 GiB, or a compression failure.
std::optional<ArchiveImage> BuildArchive(const ArchivePlan& plan, std::string* error = nullptr);

}  // namespace pellorin
