#include "OutputFolder.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "Errors.h"
#include "SystemReason.h"
#include "platform/WindowsName.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"

namespace pellorin::rpq {

namespace {

// Opens a folder, or the link standing where one is expected, without following a link.
// Held without delete sharing, the handle keeps the folder from being renamed or replaced
// by a link until the file is in place.
UniqueHandle OpenFolderPart(const std::wstring& path) {
  return UniqueHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Why the open part cannot be entered, or nothing when it is a plain folder.
std::optional<std::string> EnterRefusal(const UniqueHandle& part) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(part.Get(), &information)) return SystemReason(GetLastError());
  if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return "it is a link (a reparse point), which is not followed";
  }
  if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return SystemReason(ERROR_DIRECTORY);
  return std::nullopt;
}

// The key of an open file; nothing when the system does not tell.
std::optional<OutputFolder::FileKey> KeyOf(const UniqueHandle& file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.Get(), &information)) return std::nullopt;
  return OutputFolder::FileKey{information.dwVolumeSerialNumber,
                               (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

}  // namespace

struct OutputFolder::Handle {
  std::wstring path;
  // The folder itself, named by the caller and so followed when it is a link, held open
  // like the folders below it.
  UniqueHandle folder;
};

OutputFolder::OutputFolder(std::string path) : path_(std::move(path)) {}

OutputFolder::~OutputFolder() = default;

void OutputFolder::Open() {
  const std::string folderText = path_.empty() ? "." : path_;
  const std::wstring wide = WideText(folderText);
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(wide), error);
  if (error) throw Failure(folderText, "cannot create the folder: " + error.message());
  UniqueHandle folder(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.Valid()) throw Failure(folderText, "cannot open the folder: " + SystemReason(GetLastError()));
  handle_ = std::make_unique<Handle>(Handle{wide, std::move(folder)});
}

std::optional<std::string> OutputFolder::NameProblem(const std::vector<std::string>& parts) {
  for (const std::string& part : parts)
    if (const std::optional<std::string> problem = WindowsNameProblem(part)) return "\"" + part + "\" " + *problem;
  return std::nullopt;
}

std::optional<OutputFolder::FileKey> OutputFolder::Existing(const std::vector<std::string>& parts) const {
  if (!handle_) return std::nullopt;
  std::wstring path = handle_->path;
  for (const std::string& part : parts) path += L'\\' + WideText(part);
  const UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.Valid()) return std::nullopt;
  return KeyOf(file);
}

OutputFolder::FileKey OutputFolder::WriteFile(const std::vector<std::string>& parts, std::span<const std::uint8_t> bytes) {
  // The folder is made by the first write, so that a run that writes nothing leaves none.
  if (!handle_) Open();
  // Paths are shown as the user typed the folder: no "./" before a member of the current one.
  std::string shown = path_.empty() ? "" : path_ + "/";
  std::wstring at = handle_->path;
  std::vector<UniqueHandle> held;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    shown += parts[i];
    at += L'\\' + WideText(parts[i]);
    if (!CreateDirectoryW(at.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      throw Failure(shown, "cannot create the folder: " + SystemReason(GetLastError()));
    }
    UniqueHandle part = OpenFolderPart(at);
    if (!part.Valid()) throw Failure(shown, "cannot enter the folder: " + SystemReason(GetLastError()));
    if (const std::optional<std::string> refusal = EnterRefusal(part)) {
      throw Failure(shown, "cannot enter the folder: " + *refusal);
    }
    held.push_back(std::move(part));
    shown += "/";
  }
  shown += parts.back();
  // The bytes go to a new file beside the target, moved over it at the end: a link lying at
  // the target is replaced, never written through.
  const std::wstring target = at + L'\\' + WideText(parts.back());
  const std::wstring partial =
      at + L"\\." + WideText(parts.back()) + L"." + std::to_wstring(GetCurrentProcessId()) + L".rpq-partial";
  UniqueHandle file(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  if (!file.Valid()) throw Failure(shown, "cannot write the file: " + SystemReason(GetLastError()));
  DWORD error = 0;
  for (std::size_t done = 0; done < bytes.size() && error == 0;) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, DWORD{1} << 30));
    DWORD written = 0;
    if (!::WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr)) error = GetLastError();
    else if (written == 0) error = ERROR_WRITE_FAULT;
    else done += written;
  }
  const std::optional<FileKey> key = KeyOf(file);
  if (!key && error == 0) error = GetLastError();
  if (!file.Close() && error == 0) error = GetLastError();
  if (error == 0 && !MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) error = GetLastError();
  if (error != 0) {
    DeleteFileW(partial.c_str());
    throw Failure(shown, "cannot write the file: " + SystemReason(error));
  }
  return *key;
}

}  // namespace pellorin::rpq
