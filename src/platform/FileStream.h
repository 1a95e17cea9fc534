#pragma once
// Read-only file streams, for the patch package files: an adapter over the host in use's
// StreamFile (platform/Host.h), which throws where the host reports a failure.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace pellorin {

class StreamFile;

// The stream's open error. Its message names the file as the caller wrote it and the
// system's reason: Cannot open file "C:\kit\itemspatch\items.rpq". No such file or directory
class EFOpenError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A read that the system failed (not the end of the file); the message names the file and
// the reason.
class EReadError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

inline constexpr unsigned fmOpenRead = 0x0000, fmShareExclusive = 0x0010, fmShareDenyWrite = 0x0020,
                          fmShareDenyNone = 0x0040;

class TFileStream {
public:
  // Opens an existing regular file for reading, as Host::OpenStream says. Access bits other
  // than fmOpenRead are refused with std::invalid_argument: this stream only reads. Throws
  // EFOpenError when the host's open fails.
  TFileStream(const std::string& path, unsigned mode);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // The file's length when it was opened.
  std::uint64_t Size() const { return size_; }

  // Reads up to count bytes from the current position, looping over short reads; fewer only
  // at the end of the file. Throws EReadError when the system's read fails.
  std::size_t Read(void* buffer, std::size_t count);
  // Moves the current position to position bytes from the start (past the end is allowed: a
  // read there gets nothing). Throws EReadError when the system refuses.
  void Seek(std::uint64_t position);

private:
  std::string path_;
  std::unique_ptr<StreamFile> file_;
  std::uint64_t size_ = 0;
};

}  // namespace pellorin
