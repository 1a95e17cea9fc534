#include "PackageWriter.h"

#include <fstream>
#include <stdexcept>
#include <utility>

#include "PatchPackage.h"
#include "archive/LittleEndian.h"
#include "platform/WinPath.h"

namespace pellorin {

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  StoreLE32(out, out.size() - 4, value);
}

void WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes, std::ios::openmode mode) {
  std::ofstream out(ToHostPath(path), std::ios::binary | mode);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("Cannot write file \"" + path + "\"");
}

}  // namespace

std::vector<std::uint8_t> EncodePatchIndex(std::uint32_t versionMajor, std::uint32_t versionMinor,
                                           std::span<const RawPatchEntry> entries, std::uint32_t reserved,
                                           std::uint32_t slotWord) {
  std::vector<std::uint8_t> out;
  PutU32(out, versionMajor);
  PutU32(out, versionMinor);
  PutU32(out, reserved);
  PutU32(out, static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) PutU32(out, slotWord);
  for (const RawPatchEntry& entry : entries) {
    PutU32(out, entry.versionMajor);
    PutU32(out, entry.versionMinor);
    PutU32(out, entry.flags);
    PutU32(out, entry.dataOffset);
    PutU32(out, entry.storedSize);
    PutU32(out, entry.fileSize);
    PutU32(out, entry.nameLength.value_or(static_cast<std::uint32_t>(entry.nameField.size())));
    out.insert(out.end(), entry.nameField.begin(), entry.nameField.end());
  }
  return out;
}

PackageWriter::PackageWriter(std::string folder, std::uint32_t versionMajor, std::uint32_t versionMinor)
    : folder_(std::move(folder)), versionMajor_(versionMajor), versionMinor_(versionMinor) {}

void PackageWriter::Add(const PackageEntry& entry) {
  auto [step, fresh] = stepSizes_.try_emplace(entry.versionMinor, 0);
  const std::uint64_t offset = step->second;
  if (offset + entry.stored.size() > UINT32_MAX) {
    throw std::runtime_error("Patch data file of step " + std::to_string(entry.versionMinor) + " would pass 4 GiB");
  }
  WriteBytes(folder_ + PatchDataFileName(entry.versionMinor), entry.stored,
             fresh ? std::ios::trunc : std::ios::app);
  step->second = offset + entry.stored.size();

  RawPatchEntry record;
  record.versionMajor = entry.versionMajor;
  record.versionMinor = entry.versionMinor;
  record.flags = entry.flags;
  record.dataOffset = static_cast<std::uint32_t>(offset);
  record.storedSize = static_cast<std::uint32_t>(entry.stored.size());
  record.fileSize = entry.fileSize;
  record.nameField = std::string(entry.name) + '\0';
  records_.push_back(std::move(record));
}

void PackageWriter::Finish(std::string_view indexName) {
  if (stepSizes_.try_emplace(versionMinor_, 0).second) {
    WriteBytes(folder_ + PatchDataFileName(versionMinor_), {}, std::ios::trunc);
  }
  WriteBytes(folder_ + std::string(indexName), EncodePatchIndex(versionMajor_, versionMinor_, records_),
             std::ios::trunc);
}

void WritePatchPackage(const std::string& folder, std::string_view indexName, std::uint32_t versionMajor,
                       std::uint32_t versionMinor, std::span<const PackageEntry> entries) {
  PackageWriter writer(folder, versionMajor, versionMinor);
  for (const PackageEntry& entry : entries) writer.Add(entry);
  writer.Finish(indexName);
}

}  // namespace pellorin
