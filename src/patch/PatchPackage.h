#pragma once
// Reading patch packages: the patch index file (".rpq" in a patch folder) and the patch data
// files, one per patch step, through the platform's file stream. The index is read whole and
// its bounds checked when it is loaded; a data file is read one entry's stored bytes at a
// time, each checked against the file's length, so that a caller can validate a whole package
// before it writes anything and never hold a step whole. Names in a package are data, never
// paths.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "patch/PatchFormat.h"

namespace pellorin {

// The file of a package found missing or damaged: its patch index, or a step's data file
// ("00000002.pb"), as the bare name in the patch folder. Faults that the index shows by itself
// (an entry's sizes, its name) are the index's; an entry that its data file does not hold, or
// holds in bytes that are not what the entry says, is the data file's.
struct PackageFault {
  std::string file;
  bool missing = false;  // the file is not there, or cannot be opened
};

class TFileStream;

// Bytes read in one read into a buffer of their own, 16 bytes larger than them (the
// decompressor may look that far ahead).
class HeldBytes {
public:
  HeldBytes() = default;
  // Reads count bytes (fewer at the end of the file) from the stream's position. Throws
  // std::bad_alloc when no buffer of that size can be had, and the stream's EReadError.
  static HeldBytes Read(TFileStream& stream, std::uint64_t count);

  std::span<const std::uint8_t> Bytes() const { return {data_.get(), size_}; }
  std::size_t Size() const { return size_; }

private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};

// Reads the first 16 bytes of the patch index file, sharing it with any other opener.
// nullopt when the file is shorter than the header; throws EFOpenError when it cannot be
// opened.
std::optional<PatchIndexHeader> ReadPatchIndexHeader(const std::string& path);

// A whole patch index file, its entries located and bounds-checked.
class PatchIndex {
public:
  // Loads the file without sharing. nullopt when it breaks a bound: shorter than its header
  // or its slot area, an entry head or name field past the end, a name field without a
  // zero byte. Throws EFOpenError when it cannot be opened.
  static std::optional<PatchIndex> Load(const std::string& path);

  const PatchIndexHeader& Header() const { return header_; }
  std::uint32_t VersionMajor() const { return header_.versionMajor; }
  std::uint32_t VersionMinor() const { return header_.versionMinor; }
  std::uint32_t EntryCount() const { return header_.entryCount; }
  // The entries in file order.
  std::span<const PatchEntry> Entries() const { return entries_; }

private:
  HeldBytes contents_;
  PatchIndexHeader header_;
  std::vector<PatchEntry> entries_;
};

// "0000001a.pb": the step number as eight lower-case hexadecimal digits and ".pb".
std::string PatchDataFileName(std::uint32_t step);

// The length of a patch data file, opened as PatchData opens it; throws EFOpenError.
std::uint64_t PatchDataSize(const std::string& path);

// Whether the entry's stored bytes lie inside a data file of dataSize bytes (the sum is
// taken in 64 bits).
bool EntryFits(const PatchEntry& entry, std::uint64_t dataSize);

// A patch data file open for reading one entry's stored bytes at a time, so that a step is
// never held whole: only the entries its reader keeps.
class PatchData {
public:
  // Opens the file without sharing it with writers; throws EFOpenError.
  explicit PatchData(const std::string& path);
  ~PatchData();
  PatchData(const PatchData&) = delete;
  PatchData& operator=(const PatchData&) = delete;

  // The file's length when it was opened.
  std::uint64_t Size() const;
  // The entry's stored bytes, or nullopt when they run past the end of the file as it was
  // opened or it has shrunk since. Throws std::bad_alloc when they cannot be held, and
  // EReadError.
  std::optional<HeldBytes> Read(const PatchEntry& entry);

private:
  std::unique_ptr<TFileStream> stream_;
};

}  // namespace pellorin
