/*
 * Joins an ArchiveAssembler, which decides positions, to a NewArchiveFile, which receives the
 * bytes through put_. Create comes first, then one Add for each member, then Finish, whose Commit
 * puts the new file in place.
 */
#include "archive/ArchiveStreamWriter.h"

#include <utility>

#include "support/FileLifecycle.h"

namespace pellorin {

std::unique_ptr<ArchiveStreamWriter> ArchiveStreamWriter::Create(const std::string& hostPath, const ArchivePlan& plan,
                                                                 std::uint64_t memberCount, std::string* error) {
  // Checked before the writer is made, so a refused plan touches no file.
  std::optional<ArchiveAssembler> assembler = ArchiveAssembler::Start(plan, memberCount, error);
  if (!assembler) return nullptr;
  std::unique_ptr<ArchiveStreamWriter> writer(new ArchiveStreamWriter(hostPath, std::move(*assembler)));
  if (!writer->file_.Valid()) {
    if (error != nullptr) *error = "cannot create the file";
    return nullptr;
  }
  return writer;
}

ArchiveStreamWriter::ArchiveStreamWriter(const std::string& hostPath, ArchiveAssembler assembler)
    : file_(hostPath), assembler_(std::move(assembler)) {
  // Capturing this is sound because the writer lives on the heap and can be neither copied nor
  // moved.
  put_ = [this](std::uint64_t position, std::span<const std::uint8_t> stored) { return file_.Put(position, stored); };
}

ArchiveStreamWriter::~ArchiveStreamWriter() = default;

bool ArchiveStreamWriter::Add(const ArchiveMember& member, std::string* error) {
  return assembler_.Add(member, put_, error);
}

bool ArchiveStreamWriter::Finish(std::string* error) {
  const std::optional<ArchiveImage> tables = assembler_.Finish(put_, error);
  if (!tables) return false;
  // The image carries no data, so this adds the head and tables around member bytes already
  // written.
  if (!tables->WriteTo(file_) || !file_.Commit()) {
    if (error != nullptr) *error = "cannot write the tables";
    return false;
  }
  return true;
}

}  // namespace pellorin
