#pragma once
// What a watched host (common/WatchedHost.h) reports of the changes made to files and
// folders through it, so that a test can strike them (common/FaultInjection.h: a write that
// fails, a stop, a power cut that drops what was not synced) or stall a run there
// (common/StallingEvents.h). Calls come from whichever thread made the step (the syncs of staged
// copies from several at once, reads from a run's checking threads).
//
// A file is named by its HostFile from Opened to Closed; paths are in the host's one spelling
// (HostFile::Path; on Windows full paths).
//  - Opened after a file is opened with write access, made new, or made as a copy's temporary
//    file, named or not (writeThrough: every write of it is on the disk when it returns); Closed
//    just before a watched file is closed.
//  - BeforeWrite before count bytes are written at position: write at most the count it
//    returns (0: write nothing and fail the write); then AfterWrite with the bytes written
//    (also when none were). Either may end the process.
//  - BeforeRead before count bytes are read from any file. Reads change nothing, so an
//    observer that keeps the books of changes may ignore them; a test stalls a reader there.
//  - BeforeTruncate before the file's length is set; Synced after its data and length reached
//    the disk.
//  - Created after a new name was made by creating a file; BeforeRemove before a file's name
//    is removed; BeforeRename before from is renamed to to (replacing what to names);
//    FolderSynced after a folder's entries reached the disk (folder is the folder's path);
//    FolderMade after a folder was made, or found there, with the folders on its way.
//  - CreatedUnnamed after a file without a name was made (a copy's temporary file; path is its
//    Path(), which names it only while it is open): it goes when it is closed, unless
//    BeforeLink, before it is given the name to, which is a new name in to's folder.
#include <cstdint>
#include <span>
#include <string>

#include "platform/Host.h"

namespace pellorin::test {

class FileEvents {
public:
  virtual ~FileEvents() = default;
  virtual void Opened(HostFile* file, const std::string& path, bool writeThrough) = 0;
  virtual void Closed(HostFile* file) = 0;
  virtual std::uint32_t BeforeWrite(HostFile* file, std::uint64_t position, std::uint32_t count) = 0;
  virtual void AfterWrite(HostFile* file, std::uint64_t position, std::span<const std::uint8_t> written) = 0;
  virtual void BeforeRead(HostFile* /*file*/, std::uint32_t /*count*/) {}
  virtual void BeforeTruncate(HostFile* file) = 0;
  virtual void Synced(HostFile* file) = 0;
  virtual void Created(const std::string& path) = 0;
  virtual void BeforeRemove(const std::string& path) = 0;
  virtual void BeforeRename(const std::string& from, const std::string& to) = 0;
  virtual void FolderSynced(const std::string& folder) = 0;
  virtual void FolderMade(const std::string& /*folder*/) {}
  virtual void CreatedUnnamed(const std::string& path) = 0;
  virtual void BeforeLink(const std::string& from, const std::string& to) = 0;
};

}  // namespace pellorin::test
