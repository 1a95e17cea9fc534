/*
 * Streams entries into one data file per step and gathers their encoded records in memory for a
 * single index. Add puts the bytes on disk at once and keeps only the record; Finish writes the
 * index head, which needs the final entry count, and then the records. Finish therefore comes
 * after the last Add.
 */
#include "PackageWriter.h"

#include <fstream>
#include <stdexcept>
#include <utility>

#include "PatchPackage.h"
#include "platform/WinPath.h"

namespace pellorin {

namespace {

void WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes, std::ios::openmode mode) {
  std::ofstream out(ToHostPath(path), std::ios::binary | mode);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a full disk may show only here; the test comes
  // after it.
  out.close();
  if (!out) throw std::runtime_error("Cannot write file \"" + path + "\"");
}

}  // namespace

// stored only views the caller's bytes, which must stay alive until Add has written them.
PackageEntry::PackageEntry(std::string_view name, std::span<const std::uint8_t> storedBytes, std::uint32_t flags,
                           std::uint32_t fileSize, std::uint32_t versionMajor, std::uint32_t versionMinor)
    : stored(storedBytes) {
  record.versionMajor = versionMajor;
  record.versionMinor = versionMinor;
  record.flags = flags;
  record.fileSize = fileSize;
  record.name = name;
}

PackageWriter::PackageWriter(std::string folder, std::uint32_t versionMajor, std::uint32_t versionMinor)
    : folder_(std::move(folder)), versionMajor_(versionMajor), versionMinor_(versionMinor) {}

void PackageWriter::Add(const PackageEntry& entry) {
  const std::uint32_t minor = entry.record.versionMinor;
  auto [step, fresh] = stepSizes_.try_emplace(minor, 0);
  const std::uint64_t offset = step->second;
  // Summed in 64 bits, so it cannot wrap; the limit keeps the narrowing casts below lossless.
  // Entries of 10 and 5 bytes in one step get offsets 0 and 10.
  if (offset + entry.stored.size() > UINT32_MAX) {
    throw std::runtime_error("Patch data file of step " + std::to_string(minor) + " would pass 4 GiB");
  }
  // A step's first entry empties any file left under that name; later ones append.
  WriteBytes(folder_ + PatchDataFileName(minor), entry.stored, fresh ? std::ios::trunc : std::ios::app);
  step->second = offset + entry.stored.size();

  PatchEntry record = entry.record;
  record.dataOffset = static_cast<std::uint32_t>(offset);
  record.storedSize = static_cast<std::uint32_t>(entry.stored.size());
  // The length counts the terminating NUL: "ab" gives 3.
  record.nameLength = static_cast<std::uint32_t>(record.name.size() + 1);
  AppendPatchEntry(record, std::string(record.name) + '\0', records_);
  ++entryCount_;
}

void PackageWriter::Finish(std::string_view indexName) {
  // Inserts only when no Add used this step, so data already written is not truncated.
  if (stepSizes_.try_emplace(versionMinor_, 0).second) {
    WriteBytes(folder_ + PatchDataFileName(versionMinor_), {}, std::ios::trunc);
  }
  std::vector<std::uint8_t> index = EncodePatchIndexHead({versionMajor_, versionMinor_, 0, entryCount_});
  index.insert(index.end(), records_.begin(), records_.end());
  WriteBytes(folder_ + std::string(indexName), index, std::ios::trunc);
}

void WritePatchPackage(const std::string& folder, std::string_view indexName, std::uint32_t versionMajor,
                       std::uint32_t versionMinor, std::span<const PackageEntry> entries) {
  PackageWriter writer(folder, versionMajor, versionMinor);
  for (const PackageEntry& entry : entries) writer.Add(entry);
  writer.Finish(indexName);
}

}  // namespace pellorin
