#pragma once
// What every host back end reports about the changes it makes to files and folders, so that
// a test can strike them (support/FaultInjection.h: a write that fails, a stop, a power cut
// that drops what was not synced). Production code installs no observer; without one each
// hook costs its caller the test of one pointer.
//
// Contract for a back end (posix/ and win32/). A file is named by its key, the host handle as
// an integer (a descriptor, a HANDLE), from Opened to Closed; paths are host paths (on
// Windows full paths, so that each file has one spelling).
//  - Opened after a file is opened with write access (writeThrough: every write of it is on
//    the disk when it returns, O_DSYNC or FILE_FLAG_WRITE_THROUGH); Closed just before it is
//    closed. Files opened while no observer was installed are not followed.
//  - BeforeWrite before count bytes are written at position: write at most the count it
//    returns (0: write nothing and fail the write); then AfterWrite with the bytes written
//    (also when none were). Either may end the process.
//  - BeforeRead before count bytes are read from any file (followed or not). Reads change
//    nothing, so an observer that keeps the books of changes may ignore them; a test stalls
//    a reader there.
//  - BeforeTruncate before the file's length is set; Synced after its data and length reached
//    the disk (fsync, fdatasync, FlushFileBuffers).
//  - Created after a new name was made by creating a file; BeforeRemove before a file's name
//    is removed; BeforeRename before from is renamed to to (replacing what to names);
//    FolderSynced after a folder's entries reached the disk (folder is the folder's path).
#include <cstdint>
#include <span>
#include <string>

namespace pellorin {

class FileEvents {
public:
  virtual ~FileEvents() = default;
  virtual void Opened(std::intptr_t file, const std::string& hostPath, bool writeThrough) = 0;
  virtual void Closed(std::intptr_t file) = 0;
  virtual std::uint32_t BeforeWrite(std::intptr_t file, std::uint64_t position, std::uint32_t count) = 0;
  virtual void AfterWrite(std::intptr_t file, std::uint64_t position, std::span<const std::uint8_t> written) = 0;
  virtual void BeforeRead(std::intptr_t /*file*/, std::uint32_t /*count*/) {}
  virtual void BeforeTruncate(std::intptr_t file) = 0;
  virtual void Synced(std::intptr_t file) = 0;
  virtual void Created(const std::string& hostPath) = 0;
  virtual void BeforeRemove(const std::string& hostPath) = 0;
  virtual void BeforeRename(const std::string& from, const std::string& to) = 0;
  virtual void FolderSynced(const std::string& folder) = 0;
};

namespace detail {
inline FileEvents* fileEvents = nullptr;
}

// The observer installed, or null (the usual case).
inline FileEvents* ArmedFileEvents() { return detail::fileEvents; }
// Installs an observer (null removes it); tests only.
inline void SetFileEvents(FileEvents* events) { detail::fileEvents = events; }

}  // namespace pellorin
