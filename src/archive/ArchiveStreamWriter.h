#pragma once
// A new archive written member by member: each member's stored bytes go to the file at their
// offset as it is added and are not kept, so memory holds the tables and the list text only;
// the list file, the tables and the head are written last. The same plan and members give the
// bytes that BuildArchive and ArchiveImage::WriteFile give.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archive/ArchiveBuilder.h"
#include "archive/NewArchiveFile.h"

namespace pellorin {

class ArchiveStreamWriter {
public:
  // Creates (or replaces, as ArchiveImage::WriteFile) the host file for a plan of memberCount
  // members (the plan's own members are ignored); nullptr, with the reason in *error when given,
  // when BuildArchive would refuse the plan or the file cannot be created.
  static std::unique_ptr<ArchiveStreamWriter> Create(const std::string& hostPath, const ArchivePlan& plan,
                                                     std::uint64_t memberCount, std::string* error = nullptr);

  // Places the next member and writes its data; false when BuildArchive would refuse it or
  // the write fails.
  bool Add(const ArchiveMember& member, std::string* error = nullptr);

  // Writes the list file, the tables and the head, and puts the new archive in place of the
  // old (NewArchiveFile::Commit); false when that fails.
  bool Finish(std::string* error = nullptr);

  // A writer that goes before a Finish that worked leaves the old archive as it was.
  ~ArchiveStreamWriter();
  ArchiveStreamWriter(const ArchiveStreamWriter&) = delete;
  ArchiveStreamWriter& operator=(const ArchiveStreamWriter&) = delete;

private:
  ArchiveStreamWriter(const std::string& hostPath, ArchiveAssembler assembler);

  NewArchiveFile file_;
  ArchiveAssembler assembler_;
  ArchiveDataSink put_;
};

}  // namespace pellorin
