#include "platform/CopyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "platform/CopyTempName.h"
#include "platform/FindFile.h"
#include "platform/PlaceInTurn.h"
#include "platform/WinPath.h"
#include "platform/WindowsName.h"
#include "platform/posix/FileLock.h"
#include "platform/posix/FolderNames.h"
#include "platform/posix/HostAttributes.h"
#include "platform/posix/HostPathLookup.h"
#include "platform/posix/JobThreads.h"
#include "platform/posix/PosixFile.h"
#include "platform/posix/PosixHost.h"
#include "platform/posix/UniqueFd.h"

namespace pellorin {
namespace {

constexpr std::size_t kChunk = 256 * 1024;
// How many syncs of staged copies are under way at once. A sync that joins a journal commit
// under way shares its flush of the disk's cache; one that comes after it flushes on its own.
// So more at once means fewer flushes (for 2,000 new files on ext4: one thread 2,001, 8 threads
// about 1,070, 32 about 450), which is what a real disk pays for; a thread costs far less.
constexpr std::size_t kSyncThreads = 32;

// An unnamed file is linked through its name under /proc, which needs no privilege (naming the
// descriptor itself, AT_EMPTY_PATH, needs CAP_DAC_READ_SEARCH).
const char kOwnFds[] = "/proc/self/fd/";

bool OwnFdsNamed() {
  static const bool named = access(kOwnFds, X_OK) == 0;
  return named;
}

// The suffixes of temporary names: seeded once in each thread, not for each name, as a seed
// from the system costs more than the rest of the name; a clash is retried with the next.
std::uint64_t NextTempSuffix() {
  thread_local std::mt19937_64 random(std::random_device{}());
  return random();
}

// A copy's temporary file beside the destination, removed unless it was renamed into place;
// for a new destination an unnamed one where the folder's file system makes it, which goes by
// itself unless it was linked into place. Each step on it is asked of the host it was made by
// (steps), so that a host wrapping this one sees them; the names it makes and removes are told
// to the run's cache (names), if any.
class TempFile {
public:
  TempFile(Host& steps, FolderNameCache* names, const std::string& folder, const std::string& name, mode_t mode,
           bool unnamed)
      : TempFile(steps, names, folder) {
    if (unnamed && MakeUnnamed(mode)) return;
    file_ = steps.CreateCopyTemp(folder, name, mode);
    if (file_) NoteNameCreated(names_, folder_, ExtractFileName(file_->Path()));
  }
  ~TempFile() {
    if (!file_) return;
    const std::string path = file_->Path();
    Close();
    if (!placed_ && !unnamed_ && steps_.RemoveFile(path)) NoteNameRemoved(names_, folder_, ExtractFileName(path));
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // One still to be made, unnamed (MakeUnnamed): it touches no name until it is linked.
  TempFile(Host& steps, FolderNameCache* names, const std::string& folder)
      : steps_(steps), names_(names), folder_(folder) {}
  bool MakeUnnamed(mode_t mode) {
    file_ = steps_.CreateUnnamedCopyTemp(folder_, mode);
    unnamed_ = file_ != nullptr;
    return unnamed_;
  }

  bool Valid() const { return file_ != nullptr; }
  HostFile& File() { return *file_; }
  int Fd() { return PosixFile::FdOf(*file_); }
  bool Close() {
    if (closed_) return true;
    closed_ = true;
    return file_->Close();
  }
  // Renames it over the file at destination, in its folder, when replacing; else renames or
  // links it (an unnamed one) to a name that must still be missing: a file that another
  // program put there since the copy looked is not replaced, whichever kind the copy made.
  bool RenameTo(const std::string& destination, bool replacing) {
    if (unnamed_) {
      if (!steps_.LinkCopyTemp(*file_, destination)) return false;
      NoteNameCreated(names_, folder_, ExtractFileName(destination));
    } else {
      if (!steps_.PlaceCopyTemp(*file_, destination, replacing, names_)) return false;
      NoteNameRenamed(names_, folder_, ExtractFileName(file_->Path()), ExtractFileName(destination), replacing);
    }
    placed_ = true;
    return true;
  }
  bool Unnamed() const { return unnamed_; }

private:
  Host& steps_;
  FolderNameCache* names_;
  std::string folder_;
  std::unique_ptr<HostFile> file_;
  bool unnamed_ = false;
  bool closed_ = false;
  bool placed_ = false;
};

bool WriteAll(HostFile& to, const char* data, std::size_t count) {
  while (count > 0) {
    const std::uint32_t put = to.Write(data, static_cast<std::uint32_t>(std::min<std::size_t>(count, UINT32_MAX)));
    if (put == 0) return false;
    data += put;
    count -= put;
  }
  return true;
}

// The source is open non-blocking (OpenSource), which a regular file's reads ignore; one that
// would block after all is read blocking from then on.
bool CopyBytes(int from, HostFile& to, std::uint64_t size) {
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, kChunk)));
  for (;;) {
    ssize_t got = read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) {
      const int flags = fcntl(from, F_GETFL);
      if (flags < 0 || fcntl(from, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
      continue;
    }
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(got))) return false;
  }
}

// The source open for reading, when it is a regular file.
std::optional<UniqueFd> OpenSource(const std::string& hostPath, struct stat& st) {
  // Non-blocking, so that a fifo is refused instead of hanging the open.
  UniqueFd fd(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid() || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return fd;
}

// The stored Windows attributes (platform/FindFile.h) that a copy takes over: of the file it
// replaces, or for a new file the source's, as the Windows call gives a new file the source's
// (unless the destination's file system keeps none).
struct StoredValue {
  char bytes[256];
  ssize_t size = -1;  // none
};

// False when the file has them but they could not be read.
bool ReadStoredValue(ssize_t got, StoredValue& value) {
  value.size = got;
  return got >= 0 || errno == ENODATA || errno == ENOTSUP || errno == ERANGE;
}

bool TakeStoredAttributes(const StoredValue& value, int to) {
  if (value.size < 0) return true;
  constexpr const char* kName = "user.DOSATTRIB";
  return fsetxattr(to, kName, value.bytes, static_cast<std::size_t>(value.size), 0) == 0 || errno == ENOTSUP;
}

// What the copy keeps of the file it replaces: its owner where this process may give it (as
// root, or a group of its own; otherwise the copy is its maker's, as any new file), then its
// permission bits in full (a change of owner clears the set-id bits).
bool KeepOwnerAndMode(int to, const struct stat& replaced) {
  const bool ownerKept =
      fchown(to, replaced.st_uid, replaced.st_gid) == 0 || fchown(to, static_cast<uid_t>(-1), replaced.st_gid) == 0;
  return (ownerKept || errno == EPERM) && fchmod(to, replaced.st_mode & 07777) == 0;
}

// The source's last write time, as the Windows call keeps it; the last access is now.
bool KeepWriteTime(int to, const struct stat& source) {
  const struct timespec times[2] = {{0, UTIME_NOW}, source.st_mtim};
  return futimens(to, times) == 0;
}

CopyRefused Refused(CopyRefusal kind) { return {kind, {"copy", 0, {}}}; }

// Copies the source's bytes into the temporary file and gives it what it keeps: the owner and
// permissions of the file it replaces (replaced, if any), the stored attributes and the
// source's last write time.
std::optional<CopyRefused> FillCopy(int from, TempFile& temp, const struct stat& source, const StoredValue& stored,
                                    const struct stat* replaced) {
  errno = 0;  // a write that a wrapping host refuses leaves it
  if (!CopyBytes(from, temp.File(), static_cast<std::uint64_t>(source.st_size))) {
    const int error = errno;
    return CopyRefused{error == ENOSPC || error == EDQUOT ? CopyRefusal::DiskFull : CopyRefusal::Other,
                       PosixFailure("copy", error)};
  }
  if (replaced != nullptr && !KeepOwnerAndMode(temp.Fd(), *replaced))
    return CopyRefused{CopyRefusal::Other, PosixFailure("keep owner", errno)};
  if (!TakeStoredAttributes(stored, temp.Fd()))
    return CopyRefused{CopyRefusal::Other, PosixFailure("keep attributes", errno)};
  if (!KeepWriteTime(temp.Fd(), source)) return CopyRefused{CopyRefusal::Other, PosixFailure("keep write time", errno)};
  return std::nullopt;
}

// Where a copy goes: the destination itself, or for a link the file it leads to, so that the
// link stays; and what is there now.
struct Target {
  std::string path;
  bool replacing = false;
  struct stat st {};  // of the file there (links followed), when replacing
};

// A step of the copy on its destination's folder that the system refused, by errno's kind.
CopyRefused SystemRefused(std::string_view doing, int error) {
  CopyRefusal kind = CopyRefusal::Other;
  if (error == 0) return {kind, {std::string(doing), 0, {}}};
  if (error == ENOENT) kind = CopyRefusal::MissingFolder;
  else if (error == ENOTDIR) kind = CopyRefusal::FolderIsAFile;
  else if (error == EACCES || error == EPERM || error == EROFS) kind = CopyRefusal::FolderReadOnly;
  else if (error == ENOSPC || error == EDQUOT) kind = CopyRefusal::DiskFull;
  return {kind, PosixFailure(doing, error)};
}

// Refused when a link leads nowhere, or when the name is not missing but cannot be looked at
// (no access, a file in its folder's place ...).
std::variant<Target, CopyRefused> TargetOf(const std::string& destination, FolderNameCache* names) {
  const HostPathLookup lookup = LookUpHostPath(destination, names);
  Target target{lookup.path};
  if (!lookup.Found()) {
    if (lookup.error != ENOENT) return SystemRefused("look up", lookup.error);
    return target;
  }
  target.st = lookup.st;
  if (S_ISLNK(lookup.st.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(target.path.c_str(), resolved) == nullptr || stat(resolved, &target.st) != 0)
      return CopyRefused{CopyRefusal::Other, PosixFailure("follow link", errno)};
    target.path = resolved;
  }
  target.replacing = true;
  return target;
}

// Why the copy may not replace the file at target, which it may not when failIfExists asks so,
// when it is no regular file, the source itself, read-only or hidden; nothing when it may.
// stored gets the file's stored attributes, which the copy keeps.
std::optional<CopyRefused> ReplaceRefusal(const Target& target, const struct stat& source, bool failIfExists,
                                          StoredValue& stored) {
  const struct stat& there = target.st;
  if (S_ISDIR(there.st_mode)) return Refused(CopyRefusal::IsAFolder);
  if (!S_ISREG(there.st_mode)) return Refused(CopyRefusal::NotAFile);
  if (failIfExists) return Refused(CopyRefusal::Other);
  if (there.st_dev == source.st_dev && there.st_ino == source.st_ino) return Refused(CopyRefusal::Other);
  if (!ReadStoredValue(StoredAttributesValue(target.path, there.st_dev, stored.bytes, sizeof stored.bytes), stored))
    return CopyRefused{CopyRefusal::Other, PosixFailure("read attributes", errno)};
  const std::uint32_t storedBits =
      stored.size > 0 ? ParseDosAttrib(std::string_view(stored.bytes, static_cast<std::size_t>(stored.size))) : 0;
  if ((HostAttributesWith(storedBits, ExtractFileName(target.path), there) & (faReadOnly | faHidden)) != 0)
    return Refused(CopyRefusal::ReadOnlyOrHidden);
  return std::nullopt;
}

// A copy whose bytes are in its temporary file, still held, waiting for its sync and rename.
// A new file's copy may be made in the background (MakeInBackground): its source opened, its
// unnamed file made and filled on the job threads, while the thread that stages the copies
// goes on with the next; what fails there is told as the copy's Place refusal.
class HostStagedCopy final : public StagedCopy, private PostedJob {
public:
  HostStagedCopy(Host& steps, FolderNameCache* names, const std::string& target, mode_t createMode, bool replacing)
      : temp_(steps, names, ExtractFilePath(target), ExtractFileName(target), createMode, !replacing),
        target_(target),
        replacing_(replacing) {}
  // A new file's copy from source (a host path), its temporary file still to be made.
  HostStagedCopy(Host& steps, FolderNameCache* names, const std::string& target, std::string source)
      : temp_(steps, names, ExtractFilePath(target)), target_(target), replacing_(false), source_(std::move(source)) {}
  ~HostStagedCopy() override {
    if (inBackground_) WaitForJob(*this);
  }

  TempFile& Temp() { return temp_; }

  void MakeInBackground() {
    inBackground_ = true;
    PostJob(*this);
  }
  // Whether the copy's data are on the disk; one whose making failed counts as synced, as its
  // Place refuses it.
  bool Sync() { return !Made() || temp_.File().Sync(); }

  bool Place() override {
    if (!Made()) {
      refusal_ = *madeRefusal_;
      return false;
    }
    // The file replaced is held across the rename, so that freeing it (its blocks and cached
    // pages, about what making the copy cost) falls to whoever destroys this copy.
    if (replacing_) replaced_ = UniqueFd(open(target_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    // Placed while still held, so that no other run's sweep takes a named one for a stale one.
    if (temp_.RenameTo(target_, replacing_) && temp_.Close()) return true;
    refusal_ = SystemRefused(temp_.Unnamed() ? "link" : "rename", errno).kind;
    return false;
  }
  CopyRefusal PlaceRefusal() const override { return refusal_; }

  bool Replacing() const override { return replacing_; }
  const std::string& PlacedPath() const override { return target_; }

private:
  // Whether the copy was made, once its making in the background (if any) is over.
  bool Made() {
    if (inBackground_ && !WaitForJob(*this)) madeRefusal_ = CopyRefusal::Other;  // its parent's, before a fork
    return !madeRefusal_;
  }

  void Run() override {
    try {
      if (std::optional<CopyRefused> refused = Make()) madeRefusal_ = refused->kind;
    } catch (const std::bad_alloc&) {
      madeRefusal_ = CopyRefusal::Other;  // no room for the buffer: as the staging thread would fail it
    }
  }
  // The steps of a new file's copy after its target, as StageCopy takes them.
  std::optional<CopyRefused> Make() {
    struct stat sourceStat {};
    std::optional<UniqueFd> from = OpenSource(source_, sourceStat);
    if (!from) return CopyRefused{CopyRefusal::Other, PosixFailure("open", errno)};
    StoredValue stored;
    if (!ReadStoredValue(StoredAttributesValue(from->Get(), sourceStat.st_dev, stored.bytes, sizeof stored.bytes), stored))
      return CopyRefused{CopyRefusal::Other, PosixFailure("read attributes", errno)};
    if (!temp_.MakeUnnamed(sourceStat.st_mode & 0777)) return SystemRefused("create", errno);
    return FillCopy(from->Get(), temp_, sourceStat, stored, nullptr);
  }

  TempFile temp_;
  std::string target_;
  bool replacing_;
  UniqueFd replaced_;
  CopyRefusal refusal_ = CopyRefusal::Other;
  std::string source_;  // of a copy made in the background
  bool inBackground_ = false;
  std::optional<CopyRefusal> madeRefusal_;
};

// The folder where this thread's copies last made an unnamed file, which a new file's copy
// there may then make on a job thread: a folder whose file system makes none takes a named
// one, which only the thread that has the run's folder names may make.
thread_local std::string unnamedFolder;

}  // namespace

std::unique_ptr<HostFile> PosixHost::CreateCopyTemp(const std::string& folder, const std::string& name,
                                                    std::uint32_t permissions) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string path = folder + CopyTempName(name, NextTempSuffix());
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(permissions)));
    if (fd.Valid()) {
      TakeShareLock(fd.Get(), ShareLock::Exclusive);  // a new name: no other opener holds it yet
      return std::make_unique<PosixFile>(std::move(fd), std::move(path), false);
    }
    if (errno != EEXIST) break;
  }
  return NoteFailure(PosixFailure("create", errno));
}

bool PosixHost::PlaceCopyTemp(HostFile& temp, const std::string& destination, bool replace, FolderNameCache* /*names*/) {
  const std::string& path = temp.Path();
  return (replace ? rename(path.c_str(), destination.c_str())
                  : renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE)) == 0 ||
         NoteFailed("rename");
}

std::unique_ptr<HostFile> PosixHost::CreateUnnamedCopyTemp(const std::string& folder, std::uint32_t permissions) {
  if (!OwnFdsNamed()) return NoteFailure(PosixFailure("create", EOPNOTSUPP));
  UniqueFd fd(
      open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(permissions)));
  if (!fd.Valid()) return NoteFailure(PosixFailure("create", errno));
  std::string path = kOwnFds + std::to_string(fd.Get());
  return std::make_unique<PosixFile>(std::move(fd), std::move(path), false);
}

bool PosixHost::LinkCopyTemp(HostFile& temp, const std::string& destination) {
  const std::string path = kOwnFds + std::to_string(PosixFile::FdOf(temp));
  return linkat(AT_FDCWD, path.c_str(), AT_FDCWD, destination.c_str(), AT_SYMLINK_FOLLOW) == 0 || NoteFailed("link");
}

CopyStaging PosixHost::StageCopy(const std::string& source, const std::string& destination, bool failIfExists,
                                 Host& steps, FolderNameCache* names) {
  if (EndsInSeparator(destination)) return Refused(CopyRefusal::Other);
  // A reserved device name is no file of the game's: Windows (and Wine) would open the device.
  if (IsReservedDeviceName(ExtractFileName(destination))) return Refused(CopyRefusal::ReservedName);
  std::string sourcePath = ToHostPath(source);
  std::variant<Target, CopyRefused> found = TargetOf(destination, names);
  const Target* target = std::get_if<Target>(&found);
  // A new file needs nothing of its source to be staged, so that its source is left to a job
  // thread; a host that wraps this one sees each step of its copies on the thread that asks.
  if (target != nullptr && !target->replacing && &steps == this && ExtractFilePath(target->path) == unnamedFolder) {
    auto staged = std::make_unique<HostStagedCopy>(steps, names, target->path, std::move(sourcePath));
    staged->MakeInBackground();
    return staged;
  }
  struct stat sourceStat {};
  std::optional<UniqueFd> from = OpenSource(sourcePath, sourceStat);
  if (!from) return CopyRefused{CopyRefusal::Other, PosixFailure("open", errno)};
  if (target == nullptr) return std::move(std::get<CopyRefused>(found));
  // (A missing folder refuses the temporary file.)

  // A new file gets the source's permissions less the umask (open applies it); a replaced
  // file keeps its own.
  const mode_t createMode = sourceStat.st_mode & 0777;
  const bool replacing = target->replacing;
  StoredValue stored;
  if (replacing) {
    if (std::optional<CopyRefused> refused = ReplaceRefusal(*target, sourceStat, failIfExists, stored))
      return std::move(*refused);
  } else if (!ReadStoredValue(StoredAttributesValue(from->Get(), sourceStat.st_dev, stored.bytes, sizeof stored.bytes),
                              stored)) {
    return CopyRefused{CopyRefusal::Other, PosixFailure("read attributes", errno)};
  }

  auto staged = std::make_unique<HostStagedCopy>(steps, names, target->path, createMode, replacing);
  TempFile& temp = staged->Temp();
  if (!temp.Valid()) return SystemRefused("create", errno);
  if (temp.Unnamed() && &steps == this) unnamedFolder = ExtractFilePath(target->path);
  if (std::optional<CopyRefused> refused =
          FillCopy(from->Get(), temp, sourceStat, stored, replacing ? &target->st : nullptr))
    return std::move(*refused);
  // Its writeback is left to the batch's syncs, which run side by side (SyncStaged): started
  // here, it would allocate and submit every file's blocks on the one thread that makes the
  // copies, and cost it more than the syncs wait for.
  return staged;
}

// One rename or link after another, in their order.
std::vector<bool> PosixHost::PlaceStaged(std::span<StagedCopy* const> copies) { return PlaceInTurn(copies); }

bool PosixHost::SyncStaged(std::span<StagedCopy* const> copies) {
  if (copies.empty()) return true;
  auto copyOf = [](StagedCopy* copy) -> HostStagedCopy& { return *static_cast<HostStagedCopy*>(copy); };
  // Each file's own data, not the file system's: a sync of the whole of it would wait for every
  // other program's unwritten data too. The syncs go out together from a few threads, so that
  // the file system commits them in few journal commits rather than one after another.
  std::vector<char> synced(copies.size(), 0);
  std::atomic<std::size_t> next{0};
  auto syncSome = [&] {
    for (std::size_t i = next++; i < copies.size(); i = next++) synced[i] = copyOf(copies[i]).Sync();
  };
  std::vector<std::thread> helpers;
  const std::size_t helperCount = std::min(kSyncThreads, copies.size()) - 1;
  try {
    for (std::size_t i = 0; i < helperCount; ++i) helpers.emplace_back(syncSome);
  } catch (const std::system_error&) {
    // No more threads to be had: those started and this one share the rest.
  }
  syncSome();
  for (std::thread& helper : helpers) helper.join();
  return std::all_of(synced.begin(), synced.end(), [](char one) { return one != 0; });
}

void PosixHost::RemoveStaleCopyTemps(const std::string& folder, Host& steps) {
  for (const std::string& path : CopyTempsIn(folder)) {
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.Valid() && TakeShareLock(fd.Get(), ShareLock::Exclusive)) steps.RemoveFile(path);
  }
}

}  // namespace pellorin
