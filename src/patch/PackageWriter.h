#pragma once
// Writing patch packages: for tests, benchmarks and the command-line tool. The program
// itself only reads them.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellorin {

// One entry as it goes into a package: the data file of its step (versionMinor) takes the
// stored bytes.
struct PackageEntry {
  std::string_view name;
  std::span<const std::uint8_t> stored;
  std::uint32_t flags = 0;
  std::uint32_t fileSize = 0;
  std::uint32_t versionMajor = 0;
  std::uint32_t versionMinor = 0;
};

// A patch index record with every field as it is to be written, so that tests can also
// write records that a reader must refuse.
struct RawPatchEntry {
  std::uint32_t versionMajor = 0;
  std::uint32_t versionMinor = 0;
  std::uint32_t flags = 0;
  std::uint32_t dataOffset = 0;
  std::uint32_t storedSize = 0;
  std::uint32_t fileSize = 0;
  std::optional<std::uint32_t> nameLength;  // the length of nameField when not given
  std::string nameField;                    // written as it stands: normally the name and a zero byte
};

// The bytes of a patch index file: header (reserved written as given), one slot word per
// entry (each holding slotWord), then the records.
std::vector<std::uint8_t> EncodePatchIndex(std::uint32_t versionMajor, std::uint32_t versionMinor,
                                           std::span<const RawPatchEntry> entries, std::uint32_t reserved = 0,
                                           std::uint32_t slotWord = 0);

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
  std::vector<RawPatchEntry> records_;
  std::map<std::uint32_t, std::uint64_t> stepSizes_;  // bytes written so far per step
};

// Writes a whole package in one call.
void WritePatchPackage(const std::string& folder, std::string_view indexName, std::uint32_t versionMajor,
                       std::uint32_t versionMinor, std::span<const PackageEntry> entries);

}  // namespace pellorin
