// File copy on Windows: the bytes go to a hidden temporary file beside the destination, which
// is flushed and then moved over it with MoveFileExW, so that the destination is always
// either the old file or the new one whole.
#include "platform/CopyFile.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

#include "platform/WinPath.h"
#include "platform/win32/FileInfo.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Windows.h"

namespace pellorin {
namespace {

constexpr DWORD kChunk = 256 * 1024;

// The attributes a copy takes over (from the source when it is new, from the file it replaces
// otherwise); the system marks every file it writes for archiving as well.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A temporary file beside the destination, removed unless it was moved into place.
class TempFile {
public:
  TempFile(const std::string& folder, const std::string& name) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 16 && !file_.Valid(); ++attempt) {
      char suffix[24];
      std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
      path_ = WideText(folder + "." + name + "." + suffix + ".tmp");
      file_ = UniqueHandle(::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
      if (!file_.Valid() && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!file_.Valid()) path_.clear();
  }
  ~TempFile() {
    file_.Close();
    if (path_.empty()) return;
    ::SetFileAttributesW(path_.c_str(), win32::kNormalAttributes);  // a read-only file is not deleted
    ::DeleteFileW(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool Valid() const { return file_.Valid(); }
  HANDLE Get() const { return file_.Get(); }
  // Gives the file its final attributes and waits until it is on the disk.
  bool Finish(DWORD attributes) {
    FILE_BASIC_INFO basic{};  // times of 0 are left as they are
    basic.FileAttributes = (attributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
    return ::SetFileInformationByHandle(file_.Get(), FileBasicInfo, &basic, sizeof basic) &&
           ::FlushFileBuffers(file_.Get()) && file_.Close();
  }
  bool MoveTo(const std::wstring& destination, bool noReplace) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (noReplace ? 0 : MOVEFILE_REPLACE_EXISTING);
    if (!::MoveFileExW(path_.c_str(), destination.c_str(), flags)) return false;
    path_.clear();
    return true;
  }

private:
  std::wstring path_;
  UniqueHandle file_;
};

bool CopyBytes(HANDLE from, HANDLE to, std::uint64_t size) {
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, kChunk)));
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
    if (got == 0) return true;
    DWORD put = 0;
    if (!::WriteFile(to, buffer.data(), got, &put, nullptr) || put != got) return false;
  }
}

// The name under which the existing destination is listed, so that a replaced file keeps its
// letter case as it does when Windows copies over it.
std::optional<std::string> ListedName(const std::wstring& path) {
  WIN32_FIND_DATAW data{};
  const HANDLE find =
      ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == win32::kInvalidHandle) return std::nullopt;
  ::FindClose(find);
  return Utf8Text(data.cFileName);
}

// The attributes the copy gets, and the path it is moved to; nothing when the destination
// refuses the copy.
struct Target {
  DWORD attributes;
  std::wstring path;
};

std::optional<Target> ChooseTarget(const std::string& destination, const BY_HANDLE_FILE_INFORMATION& source,
                                   bool failIfExists) {
  const std::wstring path = WideText(destination);
  // Looked at first by name alone: a name with wildcards fails here, before a search sees it.
  const DWORD listed = ::GetFileAttributesW(path.c_str());
  if (listed == INVALID_FILE_ATTRIBUTES) {
    // Anything else than a missing name (a missing folder, no access ...) refuses the copy.
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return std::nullopt;
    return Target{source.dwFileAttributes, path};
  }
  if (failIfExists) return std::nullopt;
  const std::optional<BY_HANDLE_FILE_INFORMATION> existing = RegularFileInfo(path);
  if (!existing || SameFile(*existing, source)) return std::nullopt;
  if (((listed | existing->dwFileAttributes) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) != 0)
    return std::nullopt;
  const std::optional<std::string> name = ListedName(path);
  if (!name) return std::nullopt;
  return Target{existing->dwFileAttributes, WideText(ExtractFilePath(destination) + *name)};
}

}  // namespace

bool CopyFileA(const std::string& source, const std::string& destination, bool failIfExists) {
  if (EndsInSeparator(destination)) return false;
  const UniqueHandle from(::CreateFileW(WideText(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!from.Valid()) return false;
  const std::optional<BY_HANDLE_FILE_INFORMATION> sourceInfo = RegularFileInfo(from.Get());
  if (!sourceInfo) return false;
  const std::optional<Target> target = ChooseTarget(destination, *sourceInfo, failIfExists);
  if (!target) return false;

  TempFile temp(ExtractFilePath(destination), ExtractFileName(destination));
  if (!temp.Valid()) return false;
  const std::uint64_t size = (std::uint64_t{sourceInfo->nFileSizeHigh} << 32) | sourceInfo->nFileSizeLow;
  if (!CopyBytes(from.Get(), temp.Get(), size) || !temp.Finish(target->attributes)) return false;
  return temp.MoveTo(target->path, failIfExists);
}

}  // namespace pellorin
