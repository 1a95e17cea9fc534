#pragma once
// Writing patch packages: for tests, benchmarks and the command-line tool. The program
// itself only reads them.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "patch/PatchFormat.h"

namespace pellorin {

// A member as it goes into a package: its record, whose dataOffset, storedSize and nameLength
// the writer fills in, and its stored bytes, which the data file of its step
// (record.versionMinor) takes.
struct PackageEntry {
  PackageEntry() = default;
  PackageEntry(std::string_view name, std::span<const std::uint8_t> storedBytes, std::uint32_t flags,
               std::uint32_t fileSize, std::uint32_t versionMajor, std::uint32_t versionMinor);
  PatchEntry record;
  std::span<const std::uint8_t> stored;
};

// Streams a package into a folder (a Windows-style or host path ending in a separator that
// exists): each Add appends the stored bytes to its step's data file at once, so that a
// large package never has to be held in memory; Finish writes the index. Throws
// std::runtime_error when a file cannot be written.
class PackageWriter {
public:
  PackageWriter(std::string folder, std::uint32_t versionMajor, std::uint32_t versionMinor);

  void Add(const PackageEntry& entry);

  // Writes the index file under indexName. The package's own step also gets a data file
  // (empty when no entry belongs to it), because the application visits that step when no
  // entry minor lies between the archive's minor and the package's.
  void Finish(std::string_view indexName);

private:
  std::string folder_;
  std::uint32_t versionMajor_;
  std::uint32_t versionMinor_;
  std::uint32_t entryCount_ = 0;
  std::vector<std::uint8_t> records_;                 // the index's records, encoded as they were added
  std::map<std::uint32_t, std::uint64_t> stepSizes_;  // bytes written so far per step
};

// Writes a whole package in one call.
void WritePatchPackage(const std::string& folder, std::string_view indexName, std::uint32_t versionMajor,
                       std::uint32_t versionMinor, std::span<const PackageEntry> entries);

}  // namespace pellorin
