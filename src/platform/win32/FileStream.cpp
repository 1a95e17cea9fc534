// Read-only file streams on Windows: CreateFileW with the system's own sharing modes, and the
// system's reason in the open and read errors.
#include "platform/FileStream.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "platform/win32/FileInfo.h"
#include "platform/win32/ShareMode.h"
#include "platform/win32/SystemText.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Windows.h"

namespace pellorin {
namespace {

// The system's text for an error code, or the code itself when the system has none.
std::string SystemReason(DWORD error) {
  // SystemText strips line ends and spaces, so a message made of nothing else arrives empty and
  // needs the fallback as much as a missing one: code 5 would then read "System error 5".
  const std::optional<std::string> text = SystemText(error);
  if (!text || text->empty()) return "System error " + std::to_string(error);
  return *text;
}

[[noreturn]] void ThrowOpenError(const std::string& path, const std::string& reason) {
  throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
}

}  // namespace

struct TFileStream::Handle {
  UniqueHandle file;
};

TFileStream::TFileStream(const std::string& path, unsigned mode) : path_(path), handle_(std::make_unique<Handle>()) {
  // Only the low two bits choose the access; bits 4-7 go to ShareModeFor, so 0x20 there gives
  // index 2, which shares reading.
  if ((mode & 3u) != fmOpenRead) throw std::invalid_argument("TFileStream only opens files for reading");
  const std::optional<DWORD> share = ShareModeFor(mode);
  if (!share) ThrowOpenError(path, SystemReason(ERROR_INVALID_PARAMETER));

  UniqueHandle& file = handle_->file;
  // Stored in handle_ at once, so that a throw further down still closes the file as the members
  // are destroyed.
  file = UniqueHandle(::CreateFileW(WideText(path).c_str(), GENERIC_READ, *share, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) ThrowOpenError(path, SystemReason(::GetLastError()));
  // Names such as NUL can open without being disk files; they are refused here, before size_ is
  // taken.
  const std::optional<FileFacts> info = RegularFileInfo(file.Get());
  if (!info) ThrowOpenError(path, "Not a regular file");
  size_ = info->size;
}

// Defaulted here because unique_ptr needs the complete Handle to delete it.
TFileStream::~TFileStream() = default;

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // ReadFile counts in a DWORD, so a larger request goes in pieces of at most 1 GiB: 3 GiB takes
    // at least three calls.
    const auto ask = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(handle_->file.Get(), out + done, ask, &got, nullptr))
      throw EReadError("Cannot read file \"" + path_ + "\". " + SystemReason(::GetLastError()));
    // Zero bytes mean the end of the file, which gives the caller a short count and no exception.
    if (got == 0) break;
    done += got;
  }
  return done;
}

void TFileStream::Seek(std::uint64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  // A larger position would turn negative in the signed QuadPart.
  if (position > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max()))
    throw EReadError("Cannot read file \"" + path_ + "\". " + SystemReason(ERROR_NEGATIVE_SEEK));
  // Moving past the end succeeds; the next Read then returns 0.
  if (!::SetFilePointerEx(handle_->file.Get(), to, nullptr, win32::kFromFileStart))
    throw EReadError("Cannot read file \"" + path_ + "\". " + SystemReason(::GetLastError()));
}

}  // namespace pellorin
