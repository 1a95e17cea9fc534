/*
 * Writes files below one output folder, which it holds open as a descriptor so that later steps
 * start from it and not from its path. The first WriteFile calls Open, which creates the folder;
 * until then Existing finds nothing. Both give a file's device and inode numbers as its key, so
 * equal keys mean the same file. System errors in Open and WriteFile end in a Failure that carries
 * the path and the reason.
 */
#include "OutputFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "Errors.h"
#include "platform/posix/UniqueFd.h"

namespace pellorin::rpq {

namespace {

// A link met where a folder or file is to be opened fails with ELOOP or ENOTDIR; say so.
std::string Reason(int error, int folder, const std::string& name) {
  // The error comes in by value, so this fstatat may change errno without changing the reason
  // reported.
  struct stat status {};
  if ((error == ELOOP || error == ENOTDIR) && ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(status.st_mode)) {
    return "it is a symbolic link, which is not followed";
  }
  return std::strerror(error);
}

}  // namespace

struct OutputFolder::Handle {
  UniqueFd fd;
};

OutputFolder::OutputFolder(std::string path) : path_(std::move(path)), handle_(std::make_unique<Handle>()) {}

OutputFolder::~OutputFolder() = default;

void OutputFolder::Open() {
  const std::string folder = path_.empty() ? "." : path_;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw Failure(folder, "cannot create the folder: " + error.message());
  // Without O_NOFOLLOW, the folder the user named may itself be a link; only the parts below it
  // may not.
  handle_->fd = UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle_->fd.Valid()) throw Failure(folder, std::string("cannot open the folder: ") + std::strerror(errno));
}

std::optional<std::string> OutputFolder::NameProblem(const std::vector<std::string>&) { return std::nullopt; }

std::optional<OutputFolder::FileKey> OutputFolder::Existing(const std::vector<std::string>& parts) const {
  if (!handle_->fd.Valid()) return std::nullopt;
  std::string relative;
  for (const std::string& part : parts) relative += (relative.empty() ? "" : "/") + part;
  struct stat status {};
  // A link as the last part gives the link's own key, not its target's.
  if (::fstatat(handle_->fd.Get(), relative.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileKey{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

OutputFolder::FileKey OutputFolder::WriteFile(const std::vector<std::string>& parts, std::span<const std::uint8_t> bytes) {
  if (!handle_->fd.Valid()) Open();
  // Paths are shown as the user typed the folder: no "./" before a member of the current one.
  std::string shown = path_.empty() ? "" : path_ + "/";
  UniqueFd folder;
  int at = handle_->fd.Get();
  // For {"a", "b", "c.txt"} this enters a, then b, and leaves c.txt as the file name; a single
  // part skips the loop. The list must not be empty, since back() is taken below.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    shown += parts[i];
    // A name that already exists is accepted here; the openat below then refuses it unless it is a
    // real folder.
    if (::mkdirat(at, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
      throw Failure(shown, "cannot create the folder: " + Reason(errno, at, parts[i]));
    }
    UniqueFd next(::openat(at, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.Valid()) throw Failure(shown, "cannot enter the folder: " + Reason(errno, at, parts[i]));
    folder = std::move(next);
    at = folder.Get();
    shown += "/";
  }
  shown += parts.back();
  // The bytes go to a new file beside the target, renamed over it at the end: a link lying
  // at the target (symbolic or hard) is replaced, never written through.
  const std::string partial = "." + parts.back() + "." + std::to_string(::getpid()) + ".rpq-partial";
  // O_EXCL makes a leftover partial file of the same name an error instead of writing into it.
  UniqueFd file(::openat(at, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.Valid()) throw Failure(shown, "cannot write the file: " + Reason(errno, at, partial));
  int error = 0;
  for (std::size_t done = 0; done < bytes.size() && error == 0;) {
    const ssize_t written = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    // A write that takes nothing sets no errno, so EIO stands in and ends the loop.
    if (written <= 0) error = written < 0 ? errno : EIO;
    else done += static_cast<std::size_t>(written);
  }
  struct stat status {};
  // Taken while the descriptor is open; the rename keeps the inode, so the key holds for the final
  // name too.
  if (error == 0 && ::fstat(file.Get(), &status) != 0) error = errno;
  if (!file.Close() && error == 0) error = errno;
  if (error == 0 && ::renameat(at, partial.c_str(), at, parts.back().c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlinkat(at, partial.c_str(), 0);
    throw Failure(shown, "cannot write the file: " + Reason(error, at, parts.back()));
  }
  return FileKey{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace pellorin::rpq
