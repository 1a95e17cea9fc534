/*
 * Turns patch entries into one data file per step plus an index that describes them. Each added
 * entry's bytes go straight to the data file of its minor, while its encoded record waits in
 * memory, because the index starts with a count known only at the end. The per-step size is both
 * the next entry's offset and the place where a closed file is taken up again. Finish must come
 * last, and a failed write surfaces as an exception.
 */
#include "PackageWriter.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "PatchPackage.h"
#include "platform/Host.h"

namespace pellorin {

namespace {

// Write access; other openers may read the file meanwhile.
constexpr std::uint32_t kWriteSharingReads = 0x21;

[[noreturn]] void CannotWrite(const std::string& path) {
  throw std::runtime_error("Cannot write file \"" + path + "\"");
}

// The file at path, empty and open for writing: cut to nothing when it is there, else made.
std::unique_ptr<HostFile> EmptiedFile(const std::string& path) {
  Host& host = UsedHost();
  std::unique_ptr<HostFile> file = host.OpenFile(path, kWriteSharingReads, 0);
  if (file && !file->Truncate(0)) CannotWrite(path);
  if (!file) file = host.CreateNewFile(host.ToHostPath(path));
  if (!file) CannotWrite(path);
  return file;
}

// The step's data file opened again to go on writing after its first size bytes.
std::unique_ptr<HostFile> ReopenedAtEnd(const std::string& path, std::uint64_t size) {
  std::unique_ptr<HostFile> file = UsedHost().OpenFile(path, kWriteSharingReads, 0);
  if (!file || !file->MoveTo(size)) CannotWrite(path);
  return file;
}

// A write may take fewer bytes than asked, so the loop goes on with the rest; only a count of zero
// is a failure. An empty span writes nothing and succeeds.
void WriteAll(HostFile& file, std::span<const std::uint8_t> bytes, const std::string& path) {
  while (!bytes.empty()) {
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
    const std::uint32_t written = file.Write(bytes.data(), count);
    if (written == 0) CannotWrite(path);
    bytes = bytes.subspan(written);
  }
}

void CloseFile(std::unique_ptr<HostFile>& file, const std::string& path) {
  const bool closed = file->Close();
  // Released before the throw, so the caller's pointer is null whether or not closing succeeded.
  file.reset();
  if (!closed) CannotWrite(path);
}

}  // namespace

// Name and bytes are views: the caller keeps both alive until Add returns.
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

// Defined here because the header only declares HostFile, which unique_ptr must see whole to
// delete.
PackageWriter::~PackageWriter() = default;

std::string PackageWriter::DataPath(std::uint32_t minor) const { return folder_ + PatchDataFileName(minor); }

PackageWriter::StepFile& PackageWriter::Step(std::uint32_t minor) {
  auto [step, fresh] = steps_.try_emplace(minor);
  StepFile& file = step->second;
  file.lastUse = ++uses_;
  if (file.file) return file;
  if (openFiles_ == kMaxOpenSteps) CloseLeastRecentStep();
  // Only a step's first use may empty its file; emptying it on a later one would lose the entries
  // already written.
  file.file = fresh ? EmptiedFile(DataPath(minor)) : ReopenedAtEnd(DataPath(minor), file.size);
  ++openFiles_;
  return file;
}

void PackageWriter::CloseLeastRecentStep() {
  // The caller's own step has no file yet, so it can't be picked. With kMaxOpenSteps files open,
  // the scan finds one.
  auto oldest = steps_.end();
  for (auto at = steps_.begin(); at != steps_.end(); ++at) {
    if (at->second.file && (oldest == steps_.end() || at->second.lastUse < oldest->second.lastUse)) oldest = at;
  }
  CloseFile(oldest->second.file, DataPath(oldest->first));
  --openFiles_;
}

void PackageWriter::Add(const PackageEntry& entry) {
  const std::uint32_t minor = entry.record.versionMinor;
  const auto known = steps_.find(minor);
  const std::uint64_t offset = known == steps_.end() ? 0 : known->second.size;
  // Offsets in the index are 32-bit. At offset 4294967290, 5 more bytes still fit but 6 are
  // refused, before any file is opened or made.
  if (offset + entry.stored.size() > UINT32_MAX) {
    throw std::runtime_error("Patch data file of step " + std::to_string(minor) + " would pass 4 GiB");
  }
  StepFile& step = Step(minor);
  WriteAll(*step.file, entry.stored, DataPath(minor));
  step.size = offset + entry.stored.size();

  PatchEntry record = entry.record;
  record.dataOffset = static_cast<std::uint32_t>(offset);
  record.storedSize = static_cast<std::uint32_t>(entry.stored.size());
  // Counts the closing zero byte: "a.txt" gives 6.
  record.nameLength = static_cast<std::uint32_t>(record.name.size() + 1);
  AppendPatchEntry(record, std::string(record.name) + '\0', records_);
  ++entryCount_;
}

void PackageWriter::Finish(std::string_view indexName) {
  // Must precede the loop below, which closes the file this may make or reopen.
  Step(versionMinor_);
  for (auto& [minor, step] : steps_) {
    if (step.file) CloseFile(step.file, DataPath(minor));
  }
  openFiles_ = 0;
  std::vector<std::uint8_t> index = EncodePatchIndexHead({versionMajor_, versionMinor_, 0, entryCount_});
  index.insert(index.end(), records_.begin(), records_.end());
  const std::string indexPath = folder_ + std::string(indexName);
  std::unique_ptr<HostFile> file = EmptiedFile(indexPath);
  WriteAll(*file, index, indexPath);
  CloseFile(file, indexPath);
}

void WritePatchPackage(const std::string& folder, std::string_view indexName, std::uint32_t versionMajor,
                       std::uint32_t versionMinor, std::span<const PackageEntry> entries) {
  PackageWriter writer(folder, versionMajor, versionMinor);
  for (const PackageEntry& entry : entries) writer.Add(entry);
  writer.Finish(indexName);
}

}  // namespace pellorin
