#pragma once
// Writing patch packages: for tests, benchmarks and the command-line tool. The program
// itself only reads them.
#include <cstdint>
#include <map>
#include <memory>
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

class HostFile;

// Streams a package into a folder (a Windows-style or host path ending in a separator that
// exists): each Add appends the stored bytes to its step's data file at once, so that a
// large package never has to be held in memory; Finish writes the index. A step's data file
// is made (or emptied) at its first entry and stays open, through the host in use, until
// Finish or the writer's end, so that entries of several steps may come in any order and a
// file of up to 4 GiB is written at 64-bit positions; past kMaxOpenSteps steps, the one written
// longest ago is closed and opened again at its next entry. Throws std::runtime_error when a file
// cannot be written.
class PackageWriter {
public:
  // Data files held open at once: a package may have more steps than a process may open files.
  static constexpr std::size_t kMaxOpenSteps = 32;

  PackageWriter(std::string folder, std::uint32_t versionMajor, std::uint32_t versionMinor);
  ~PackageWriter();

  void Add(const PackageEntry& entry);

  // Writes the index file under indexName. The package's own step also gets a data file
  // (empty when no entry belongs to it), because the application visits that step when no
  // entry minor lies between the archive's minor and the package's. Closes every data file
  // first; nothing may be added afterwards.
  void Finish(std::string_view indexName);

private:
  struct StepFile {
    std::unique_ptr<HostFile> file;
    std::uint64_t size = 0;     // bytes written so far
    std::uint64_t lastUse = 0;  // the writer's count of Step calls at this step's latest
  };
  // The step's data file, open: made empty at the step's first call.
  StepFile& Step(std::uint32_t minor);
  void CloseLeastRecentStep();
  std::string DataPath(std::uint32_t minor) const;

  std::string folder_;
  std::uint32_t versionMajor_;
  std::uint32_t versionMinor_;
  std::uint32_t entryCount_ = 0;
  std::vector<std::uint8_t> records_;  // the index's records, encoded as they were added
  std::map<std::uint32_t, StepFile> steps_;
  std::size_t openFiles_ = 0;
  std::uint64_t uses_ = 0;
};

// Writes a whole package in one call.
void WritePatchPackage(const std::string& folder, std::string_view indexName, std::uint32_t versionMajor,
                       std::uint32_t versionMinor, std::span<const PackageEntry> entries);

}  // namespace pellorin
