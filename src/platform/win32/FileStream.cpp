// The file streams' files on Windows: CreateFileW with the system's own sharing modes, then
// ReadFile and SetFilePointerEx, with the system's text as the reason of a failure.
#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "platform/win32/FileInfo.h"
#include "platform/win32/ShareMode.h"
#include "platform/win32/SystemText.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {
namespace {

// The system's text for an error code, or the code itself when the system has none.
std::string SystemReason(DWORD error) {
  const std::optional<std::string> text = SystemText(error);
  // Covers both no text and an empty one, so a reason is never blank: code 5 without text gives
  // "System error 5".
  if (!text || text->empty()) return "System error " + std::to_string(error);
  return *text;
}

// Read and Seek share the one file position kept with the handle: each Read starts where the last
// Read or Seek left it.
class WinStreamFile final : public StreamFile {
public:
  WinStreamFile(UniqueHandle file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  std::uint64_t Size() const override { return size_; }

  std::optional<std::size_t> Read(void* destination, std::size_t count, std::string& reason) override {
    // ReadFile counts in a DWORD, so one call asks for at most 1 GiB; a request of 4 GiB would
    // otherwise narrow to 0 and look like the end of the file. A caller that wants more has to
    // call again.
    const auto ask = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(file_.Get(), destination, ask, &got, nullptr)) {
      reason = SystemReason(::GetLastError());
      return std::nullopt;
    }
    // May be less than count; 0 for a nonzero count means the end of the file, while a failure is
    // nullopt.
    return got;
  }

  bool Seek(std::uint64_t position, std::string& reason) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    // From 2^63 on, the signed offset would be negative, so such a position is refused before the
    // system sees it.
    if (position > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
      reason = SystemReason(ERROR_NEGATIVE_SEEK);
      return false;
    }
    if (!::SetFilePointerEx(file_.Get(), to, nullptr, win32::kFromFileStart)) {
      reason = SystemReason(::GetLastError());
      return false;
    }
    return true;
  }

private:
  UniqueHandle file_;
  // Taken once when the file is opened; later growth does not show here.
  std::uint64_t size_;
};

std::unique_ptr<StreamFile> StreamRefused(std::string& reason, std::string text) {
  reason = std::move(text);
  return nullptr;
}

}  // namespace

std::unique_ptr<StreamFile> WinHost::OpenStream(const std::string& path, std::uint32_t mode, std::string& reason) {
  const std::optional<DWORD> share = ShareModeFor(mode);
  if (!share) return StreamRefused(reason, SystemReason(ERROR_INVALID_PARAMETER));
  UniqueHandle file(::CreateFileW(WideText(path).c_str(), GENERIC_READ, *share, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) return StreamRefused(reason, SystemReason(::GetLastError()));
  // Asked of the open handle, not the path, so the check and the size belong to the very file that
  // will be read.
  const std::optional<FileFacts> info = RegularFileInfo(file.Get());
  if (!info) return StreamRefused(reason, "Not a regular file");
  return std::make_unique<WinStreamFile>(std::move(file), info->size);
}

}  // namespace pellorin
