// The file streams over the host in use: its reasons become the streams' errors.
#include "platform/FileStream.h"

#include "platform/Host.h"

namespace pellorin {

TFileStream::TFileStream(const std::string& path, unsigned mode) : path_(path) {
  // The low two bits are the access: 0x20 passes with its sharing bits, 0x21 is refused before the
  // host is asked.
  if ((mode & 3u) != fmOpenRead) throw std::invalid_argument("TFileStream only opens files for reading");
  std::string reason;
  file_ = UsedHost().OpenStream(path, mode, reason);
  if (!file_) throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
  size_ = file_->Size();
}

TFileStream::~TFileStream() = default;

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  // If 100 bytes are asked for and the host gives 60, then 40, two passes fill the buffer; 60,
  // then 0, returns 60.
  while (done < count) {
    std::string reason;
    const std::optional<std::size_t> got = file_->Read(out + done, count - done, reason);
    // A failure throws even after earlier passes succeeded, so the caller never learns how many
    // bytes arrived.
    if (!got) throw EReadError("Cannot read file \"" + path_ + "\". " + reason);
    if (*got == 0) break;
    done += *got;
  }
  return done;
}

void TFileStream::Seek(std::uint64_t position) {
  std::string reason;
  if (!file_->Seek(position, reason)) throw EReadError("Cannot read file \"" + path_ + "\". " + reason);
}

}  // namespace pellorin
