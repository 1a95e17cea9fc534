// File copy on Windows: the bytes go to a hidden temporary file beside the destination, which
// is flushed and then renamed over it through its own handle, so that the destination is
// always either the old file or the new one whole. A new file's bytes are copied on a few job
// threads of the copies' own, beside the thread that stages the next copies.
#include "platform/CopyFile.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <utility>
#include <variant>
#include <vector>

#include "platform/CopyTempName.h"
#include "platform/PlaceInTurn.h"
#include "platform/WinPath.h"
#include "platform/WindowsName.h"
#include "platform/win32/ExactCaseFolder.h"
#include "platform/win32/FileInfo.h"
#include "platform/win32/FolderNames.h"
#include "platform/win32/FullPath.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {
namespace {

constexpr DWORD kChunk = 256 * 1024;

// The attributes a copy takes over (from the source when it is new, from the file it replaces
// otherwise); the system marks every file it writes for archiving as well.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Deletes the file through a handle opened with DELETE access (it goes when that handle is
// closed), its attributes made plain first so that a read-only one does not refuse it.
void DeleteThrough(HANDLE file) {
  FILE_BASIC_INFO basic{};  // times of 0 are left as they are
  basic.FileAttributes = win32::kNormalAttributes;
  ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
  FILE_DISPOSITION_INFO gone{TRUE};
  ::SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
}

// Where a copy's temporary file is renamed to: the destination's full path, or its spelling by
// the folder's exact-case path (exactFolder, where it has one) for a new file while the run's
// names still show its name missing in every letter case (listedAbsent, asked again now, as the
// batch's flushes took their time). Empty when there is none.
std::wstring CopyTempRenameTarget(const std::string& destination, bool listedAbsent, const std::wstring& exactFolder) {
  const std::wstring full = FullPath(WideText(destination));
  if (!full.empty() && listedAbsent && !exactFolder.empty())
    return exactFolder + WideText(ExtractFileName(destination));
  return full;
}

// Renames the file through its own handle, which stays open.
bool RenameHeld(HANDLE file, const std::wstring& target, bool replace) {
  // The new name follows the record; the record's own one character is the terminator's room.
  const std::size_t nameBytes = target.size() * sizeof(wchar_t);
  std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(buffer.data() + offsetof(FILE_RENAME_INFO, FileName), target.data(), nameBytes);
  return ::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

// A copy's temporary file beside the destination, removed unless it was renamed into place.
// Each step on it is asked of the host it was made by (steps), so that a host wrapping this
// one sees them; the names it makes and removes are told to the run's cache (names), if any.
class TempFile {
public:
  TempFile(Host& steps, FolderNameCache* names, const std::string& folder, const std::string& name)
      : TempFile(steps, names, folder, steps.CreateCopyTemp(folder, name, 0)) {}
  // One made already in folder (or null, when none could be).
  TempFile(Host& steps, FolderNameCache* names, const std::string& folder, std::unique_ptr<HostFile> made)
      : steps_(steps), names_(names), folder_(folder), file_(std::move(made)) {
    if (file_) {
      name_ = ExtractFileName(file_->Path());
      NoteNameCreated(names_, folder_, name_);
    }
  }
  ~TempFile() {
    if (!file_) return;
    const bool removing = !placed_;
    if (removing) steps_.RemoveHeldFile(*file_);
    Close();
    if (removing) NoteNameRemoved(names_, folder_, name_);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool Valid() const { return file_ != nullptr; }
  HostFile& File() { return *file_; }
  // Gives the file its final attributes and last write time, and waits until it is on the disk.
  bool Finish(DWORD attributes, FILETIME lastWrite) {
    FILE_BASIC_INFO basic{};  // times of 0 are left as they are
    basic.FileAttributes = (attributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
    basic.LastWriteTime.LowPart = lastWrite.dwLowDateTime;
    basic.LastWriteTime.HighPart = static_cast<LONG>(lastWrite.dwHighDateTime);
    return ::SetFileInformationByHandle(WinFile::HandleOf(*file_), FileBasicInfo, &basic, sizeof basic) && file_->Sync();
  }
  // Renamed while still held, so that no other run's sweep takes it for a stale one.
  bool RenameTo(const std::string& destination, bool noReplace) {
    if (!steps_.PlaceCopyTemp(*file_, destination, !noReplace, names_)) return false;
    placed_ = true;
    NoteNameRenamed(names_, folder_, name_, ExtractFileName(destination));  // the same folder
    return true;
  }
  // RenameTo without the run's names, for a rename on another thread than the one that owns
  // them, which looks at them before (to choose target) and tells them after.
  bool RenameHeldTo(const std::wstring& target, bool noReplace) {
    if (!RenameHeld(WinFile::HandleOf(*file_), target, !noReplace)) return false;
    placed_ = true;
    return true;
  }
  bool StepsBy(const Host& host) const { return &steps_ == &host; }
  FolderNameCache* Names() const { return names_; }
  const std::string& Folder() const { return folder_; }
  const std::string& Name() const { return name_; }
  bool Close() {
    if (closed_) return true;
    closed_ = true;
    return file_->Close();
  }

private:
  Host& steps_;
  FolderNameCache* names_;
  std::string folder_;
  std::string name_;
  std::unique_ptr<HostFile> file_;
  bool closed_ = false;
  bool placed_ = false;
};

bool WriteAll(HostFile& to, const char* data, DWORD count) {
  while (count > 0) {
    const DWORD put = to.Write(data, count);
    if (put == 0) return false;
    data += put;
    count -= put;
  }
  return true;
}

bool CopyBytes(HANDLE from, HostFile& to, std::uint64_t size) {
  // The size read in one go where it fits: under Wine a read that gets less than it asked for
  // reads once more before it returns.
  std::vector<char> buffer(static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 1, kChunk)));
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
    if (got == 0) return true;
    if (!WriteAll(to, buffer.data(), got)) return false;
  }
}

// The name under which the existing destination is listed, so that a replaced file keeps its
// letter case as it does when Windows copies over it.
std::optional<std::string> ListedName(const std::wstring& path) {
  WIN32_FIND_DATAW data{};
  const HANDLE find = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == win32::kInvalidHandle) return std::nullopt;
  ::FindClose(find);
  return Utf8Text(data.cFileName);
}

// The path a link leads to (the final path the system gives, without its "\\?\" head);
// nothing when the link leads nowhere.
std::optional<std::string> FollowedLink(const std::wstring& link) {
  const UniqueHandle file = OpenForAttributes(link);
  if (!file.Valid()) return std::nullopt;
  std::wstring resolved(32768, L'\0');
  const DWORD length = ::GetFinalPathNameByHandleW(file.Get(), resolved.data(), static_cast<DWORD>(resolved.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= resolved.size()) return std::nullopt;
  resolved.resize(length);
  if (resolved.starts_with(L"\\\\?\\UNC\\")) resolved = L"\\" + resolved.substr(7);
  else if (resolved.starts_with(L"\\\\?\\")) resolved.erase(0, 4);
  return Utf8Text(resolved);
}

// The attributes the copy gets, its last write time, and the path it is moved to (for a
// link, the file the link leads to); nothing when the destination refuses the copy.
struct Target {
  DWORD attributes;
  FILETIME lastWrite;
  std::string destination;
  std::wstring path;
  // Found missing: renamed without replacing, so that a file another program put there since
  // (unseen by a run's folder names that its clock's step hid) refuses the copy, untouched.
  bool isNew;
};

CopyRefused Refused(CopyRefusal kind) { return {kind, {"copy", 0, {}}}; }

// A step of the copy on its destination's folder that the system refused, by the code's kind.
CopyRefused SystemRefused(std::string_view doing, DWORD error) {
  CopyRefusal kind = CopyRefusal::Other;
  if (error == ERROR_PATH_NOT_FOUND) kind = CopyRefusal::MissingFolder;
  else if (error == ERROR_DIRECTORY) kind = CopyRefusal::FolderIsAFile;
  else if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) kind = CopyRefusal::FolderReadOnly;
  else if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) kind = CopyRefusal::DiskFull;
  else if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) kind = CopyRefusal::InUse;
  return {kind, WindowsFailure(doing, error)};
}

// A copy whose bytes could not be copied: the disk full, or anything else.
CopyRefused CopyBytesRefused(DWORD error) {
  const bool full = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
  return {full ? CopyRefusal::DiskFull : CopyRefusal::Other, WindowsFailure("copy", error)};
}

// A folder that is not there, told from a file in its place, which the system names alike.
CopyRefused NoFolderRefused(const std::string& destination, DWORD error) {
  CopyRefused refused = SystemRefused("look up", error);
  const std::string folder = ExtractFilePath(destination);
  if (refused.kind != CopyRefusal::MissingFolder || folder.size() < 2) return refused;
  const DWORD inPlace = ::GetFileAttributesW(WideText(folder.substr(0, folder.size() - 1)).c_str());
  if (inPlace != INVALID_FILE_ATTRIBUTES && (inPlace & FILE_ATTRIBUTE_DIRECTORY) == 0)
    refused.kind = CopyRefusal::FolderIsAFile;
  return refused;
}

// listedAbsent: whether the run's listing of the folder tells that linkOrFile is new.
std::variant<Target, CopyRefused> ChooseTarget(const std::string& linkOrFile, HANDLE sourceFile,
                                               const FileFacts& source, bool failIfExists, bool listedAbsent) {
  if (listedAbsent) return Target{source.attributes, source.lastWrite, linkOrFile, WideText(linkOrFile), true};
  // Looked at first by name alone: a name with wildcards fails here, before a search sees it.
  std::string destination = linkOrFile;
  std::wstring path = WideText(destination);
  DWORD listed = ::GetFileAttributesW(path.c_str());
  if (listed != INVALID_FILE_ATTRIBUTES && (listed & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    std::optional<std::string> followed = FollowedLink(path);
    if (!followed) return CopyRefused{CopyRefusal::Other, WindowsFailure("follow link", ::GetLastError())};
    destination = std::move(*followed);
    path = WideText(destination);
    listed = ::GetFileAttributesW(path.c_str());
  }
  if (listed == INVALID_FILE_ATTRIBUTES) {
    // Anything else than a missing name (a missing folder, no access ...) refuses the copy.
    if (const DWORD error = ::GetLastError(); error != ERROR_FILE_NOT_FOUND) return NoFolderRefused(destination, error);
    return Target{source.attributes, source.lastWrite, destination, path, true};
  }
  if ((listed & FILE_ATTRIBUTE_DIRECTORY) != 0) return Refused(CopyRefusal::IsAFolder);
  if (failIfExists) return Refused(CopyRefusal::Other);
  const UniqueHandle existingFile = OpenForAttributes(path);
  if (!existingFile.Valid()) return SystemRefused("open", ::GetLastError());
  const std::optional<FileFacts> existing = RegularFileInfo(existingFile.Get());
  if (!existing) return Refused(CopyRefusal::NotAFile);
  if (SameFile(existingFile.Get(), sourceFile)) return Refused(CopyRefusal::Other);
  if (((listed | existing->attributes) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) != 0)
    return Refused(CopyRefusal::ReadOnlyOrHidden);
  const std::optional<std::string> name = ListedName(path);
  if (!name) return CopyRefused{CopyRefusal::Other, WindowsFailure("look up", ::GetLastError())};
  return Target{existing->attributes, source.lastWrite, destination, WideText(ExtractFilePath(destination) + *name),
                false};
}

// A few threads that live as long as the process and run the jobs posted to them, oldest
// first: started one by one as jobs wait with no thread free, up to a number of them, and
// never ended (the process's end ends them). They wait on the system's condition variables,
// which under Wine take no round trip to its server, as a new thread or an event does.
class PostedJob {
public:
  virtual ~PostedJob() = default;
  // Runs on one of the threads (or on the poster's, when no thread could be had).
  virtual void Run() = 0;

private:
  friend class JobThreads;
  bool posted_ = false;  // each under the threads' lock
  bool done_ = false;
};

class JobThreads {
public:
  explicit JobThreads(std::size_t most) : most_(most) {}

  // Hands the job to the threads; it must live until Wait has returned.
  void Post(PostedJob& job) {
    ::AcquireSRWLockExclusive(&lock_);
    job.posted_ = true;
    job.done_ = false;
    waiting_.push_back(&job);
    if (idle_ < waiting_.size() && started_ < most_ && Start()) ++started_;
    const bool none = started_ == 0;
    if (none) waiting_.pop_back();
    ::ReleaseSRWLockExclusive(&lock_);
    if (none) {
      job.Run();
      Finish(job);
    } else {
      ::WakeConditionVariable(&jobWaits_);
    }
  }

  // Waits until the job has run, if it was posted; returns at once otherwise.
  void Wait(PostedJob& job) {
    ::AcquireSRWLockExclusive(&lock_);
    while (job.posted_ && !job.done_) ::SleepConditionVariableSRW(&jobDone_, &lock_, INFINITE, 0);
    job.posted_ = false;
    ::ReleaseSRWLockExclusive(&lock_);
  }

private:
  bool Start() {
    const HANDLE thread = ::CreateThread(nullptr, 0, RunJobs, this, 0, nullptr);
    if (thread == nullptr) return false;
    ::CloseHandle(thread);
    return true;
  }

  static DWORD WINAPI RunJobs(LPVOID parameter) {
    auto& threads = *static_cast<JobThreads*>(parameter);
    for (;;) {
      ::AcquireSRWLockExclusive(&threads.lock_);
      ++threads.idle_;
      while (threads.waiting_.empty()) ::SleepConditionVariableSRW(&threads.jobWaits_, &threads.lock_, INFINITE, 0);
      --threads.idle_;
      PostedJob& job = *threads.waiting_.front();
      threads.waiting_.pop_front();
      ::ReleaseSRWLockExclusive(&threads.lock_);
      job.Run();
      threads.Finish(job);
    }
  }

  void Finish(PostedJob& job) {
    ::AcquireSRWLockExclusive(&lock_);
    job.done_ = true;
    ::ReleaseSRWLockExclusive(&lock_);
    ::WakeAllConditionVariable(&jobDone_);
  }

  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE jobWaits_ = CONDITION_VARIABLE_INIT;
  CONDITION_VARIABLE jobDone_ = CONDITION_VARIABLE_INIT;
  std::deque<PostedJob*> waiting_;
  const std::size_t most_;
  std::size_t started_ = 0;
  std::size_t idle_ = 0;
};

// The threads that make new files' copies, and those that share out a batch's flushes and
// renames, which wait for the making: apart, so that no job waits for one queued behind it.
// Each is left alive at the process's end, as its threads are.
JobThreads& MakingThreads() {
  static JobThreads* const threads = new JobThreads(4);
  return *threads;
}

constexpr std::size_t kStepThreads = 4;  // the thread that shares out the steps among them

JobThreads& StepThreads() {
  static JobThreads* const threads = new JobThreads(kStepThreads - 1);
  return *threads;
}

void PostJob(PostedJob& job) { MakingThreads().Post(job); }
void WaitForJob(PostedJob& job) { MakingThreads().Wait(job); }

// A copy whose bytes are in its temporary file, still held, waiting for its flush and rename.
// A new file's copy is made in the background (MakeInBackground): its source opened, copied and
// closed on the job threads, while the thread that stages the copies goes on with the next; what
// fails there is told as the copy's Place refusal. Its flush still waits for the batch's: beside
// the creations and renames of the staging, flushes hold up the file system's journal, and under
// Wine the one server that makes them with it.
class HostStagedCopy final : public StagedCopy, private PostedJob {
public:
  HostStagedCopy(Host& steps, FolderNameCache* names, Target target, bool failIfExists)
      : temp_(steps, names, ExtractFilePath(target.destination), ExtractFileName(target.destination)),
        target_(std::move(target)),
        failIfExists_(failIfExists) {}
  // A new file's copy into the temporary file made for it (null when none could be).
  HostStagedCopy(Host& steps, FolderNameCache* names, Target target, std::unique_ptr<HostFile> temp, bool failIfExists)
      : temp_(steps, names, ExtractFilePath(target.destination), std::move(temp)),
        target_(std::move(target)),
        failIfExists_(failIfExists) {}
  ~HostStagedCopy() override { WaitForJob(*this); }

  TempFile& Temp() { return temp_; }
  // The source stays open until the flush, which closes it on a thread of the batch's: under
  // Wine each close is a round trip to its server, which the thread making the copies spares.
  void HoldSource(UniqueHandle source) { source_ = std::move(source); }
  // Makes the copy from source, with the source's attributes and last write time, on a job
  // thread, which first hides the temporary file made for it.
  void MakeInBackground(std::string source) {
    sourcePath_ = std::move(source);
    PostJob(*this);
  }
  // Whether the copy's bytes are on the disk; one whose making failed counts as flushed, as its
  // Place refuses it.
  bool Flush() {
    WaitForJob(*this);
    if (madeRefusal_) return true;
    source_.Close();
    return temp_.Finish(target_.attributes, target_.lastWrite);
  }
  bool Place() override {
    if (MadeRefused()) return false;
    return Placed(temp_.RenameTo(Utf8Text(target_.path), NoReplace()) && temp_.Close());
  }
  // Place in the parts that PlaceStaged takes apart, so that a batch's renames go on several
  // threads at once: where the rename goes, chosen on the thread that owns the run's names by
  // what they show (false when the copy is refused already); then the rename, on any thread.
  // That thread tells the names of those placed (PlacedFileName) to the run's names. The file
  // is closed when the copy is let go: under Wine each close waits for its server under a lock
  // of the whole process, which the placing would otherwise take for every copy in turn.
  bool ChooseRenameTarget(bool listedAbsent, const std::wstring& exactFolder) {
    if (MadeRefused()) return false;
    renameTarget_ = CopyTempRenameTarget(Utf8Text(target_.path), NoReplace() && listedAbsent, exactFolder);
    return !renameTarget_.empty() || Placed(false);
  }
  bool RenameToTarget() { return !renameTarget_.empty() && Placed(temp_.RenameHeldTo(renameTarget_, NoReplace())); }
  // The name that Place gives the temporary file in its folder.
  std::string PlacedFileName() const { return ExtractFileName(Utf8Text(target_.path)); }
  // Whether each step of the copy is asked of host itself (no host wraps it).
  bool StepsBy(const Host& host) const { return temp_.StepsBy(host); }
  const TempFile& Temp() const { return temp_; }
  CopyRefusal PlaceRefusal() const override { return refusal_; }
  bool Replacing() const override { return !target_.isNew; }
  const std::string& PlacedPath() const override { return target_.destination; }

private:
  // Whether Place must not replace a file (one there is then the destination another program
  // made meanwhile, or one refused in advance).
  bool NoReplace() const { return failIfExists_ || target_.isNew; }
  // Whether the copy's making failed, its refusal then taken as Place's.
  bool MadeRefused() {
    if (madeRefusal_) refusal_ = *madeRefusal_;
    return madeRefusal_.has_value();
  }
  // Whether the rename and close were done, refused otherwise.
  bool Placed(bool done) {
    if (done) return true;
    // The folder took the temporary file: a rename refused there is the destination's, held open.
    const DWORD error = ::GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
    refusal_ = held ? CopyRefusal::InUse : SystemRefused("rename", error).kind;
    return false;
  }
  void Run() override {
    try {
      Make();
    } catch (const std::bad_alloc&) {
      madeRefusal_ = CopyRefusal::Other;  // no room for the buffer: as its caller's thread would fail it
    }
  }
  void Make() {
    // Made plain, so that the thread that made it need not ask Wine for the file's host handle
    // to store the attribute: the writes here ask for it anyway.
    FILE_BASIC_INFO hidden{};  // times of 0 are left as they are
    hidden.FileAttributes = FILE_ATTRIBUTE_HIDDEN;
    ::SetFileInformationByHandle(WinFile::HandleOf(temp_.File()), FileBasicInfo, &hidden, sizeof hidden);
    const UniqueHandle from(::CreateFileW(WideText(sourcePath_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    const std::optional<FileFacts> facts = from.Valid() ? RegularFileInfo(from.Get()) : std::nullopt;
    if (!facts) {
      madeRefusal_ = CopyRefusal::Other;
      return;
    }
    target_.attributes = facts->attributes;
    target_.lastWrite = facts->lastWrite;
    if (!CopyBytes(from.Get(), temp_.File(), facts->size)) madeRefusal_ = CopyBytesRefused(::GetLastError()).kind;
  }

  UniqueHandle source_;
  TempFile temp_;
  Target target_;
  bool failIfExists_;
  CopyRefusal refusal_ = CopyRefusal::Other;
  std::string sourcePath_;     // of a copy made in the background
  std::wstring renameTarget_;  // of a copy placed in parts
  std::optional<CopyRefusal> madeRefusal_;
};

// One step on each copy of a batch, shared out among a few threads: each takes the next copy
// not yet taken, so that the device (a flush) or Wine's server (a rename) sees several at once
// instead of one round trip after another. With stopAtFailure, a step that fails ends the
// taking.
struct SharedStep {
  std::span<StagedCopy* const> copies;
  bool (HostStagedCopy::*step)();
  bool stopAtFailure;
  std::vector<char> done = std::vector<char>(copies.size(), 0);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
};

void TakeSteps(SharedStep& share) {
  for (std::size_t i = share.next++; i < share.copies.size() && !(share.stopAtFailure && share.failed); i = share.next++) {
    share.done[i] = (static_cast<HostStagedCopy*>(share.copies[i])->*share.step)();
    if (!share.done[i]) share.failed = true;
  }
}

class StepsJob final : public PostedJob {
public:
  explicit StepsJob(SharedStep& share) : share_(share) {}
  void Run() override { TakeSteps(share_); }

private:
  SharedStep& share_;
};

// Whether the step was done on each copy (not, on those left untaken after a failure). The
// step threads take them beside this one, which takes what they have not.
std::vector<char> ShareOut(std::span<StagedCopy* const> copies, bool (HostStagedCopy::*step)(), bool stopAtFailure) {
  SharedStep share{copies, step, stopAtFailure};
  std::deque<StepsJob> helpers;
  for (std::size_t i = 1; i < std::min(kStepThreads, copies.size()); ++i)
    StepThreads().Post(helpers.emplace_back(share));
  TakeSteps(share);
  for (StepsJob& helper : helpers) StepThreads().Wait(helper);
  return std::move(share.done);
}

// The temporary file of a copy into folder, named after name, made with the attributes given,
// for writing and held sharing nothing; null when no name could be made. A random name has no
// twin in another letter case: Wine may look it up in its exact one, in exactFolder, the
// folder's exact-case form (ExactCaseFolder.h) where it has one.
std::unique_ptr<HostFile> MakeCopyTemp(const std::string& folder, const std::string& name, DWORD attributes,
                                       const std::wstring& exactFolder) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  // Made at once with a name that must be new: a name taken (almost never) costs one try more.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string tempName = CopyTempName(name, random());
    const std::wstring path = WideText(folder + tempName);
    const std::wstring opened = exactFolder.empty() ? path : exactFolder + WideText(tempName);
    UniqueHandle file(::CreateFileW(opened.c_str(), GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                    CREATE_NEW, attributes | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.Valid()) return std::make_unique<WinFile>(std::move(file), EventPath(path), false);
    if (::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return NoteFailure(WindowsFailure("create", ::GetLastError()));
}

}  // namespace

std::unique_ptr<HostFile> WinHost::CreateCopyTemp(const std::string& folder, const std::string& name,
                                                  std::uint32_t /*permissions*/) {
  return MakeCopyTemp(folder, name, FILE_ATTRIBUTE_HIDDEN, ExactCaseFolder(folder));
}

// Windows makes no file without a name: every copy's temporary file is a named one.
std::unique_ptr<HostFile> WinHost::CreateUnnamedCopyTemp(const std::string& /*folder*/, std::uint32_t /*permissions*/) {
  return NoteFailure(WindowsFailure("create", ERROR_NOT_SUPPORTED));
}

bool WinHost::LinkCopyTemp(HostFile& /*temp*/, const std::string& /*destination*/) {
  NoteFailure(WindowsFailure("link", ERROR_NOT_SUPPORTED));
  return false;
}

bool WinHost::PlaceCopyTemp(HostFile& temp, const std::string& destination, bool replace, FolderNameCache* names) {
  std::wstring exactFolder;
  const bool listedAbsent = !replace && ListedAbsent(names, destination, &exactFolder);
  const std::wstring target = CopyTempRenameTarget(destination, listedAbsent, exactFolder);
  return (!target.empty() && RenameHeld(WinFile::HandleOf(temp), target, replace)) || NoteFailed("rename");
}

// Deleted through the handle, which shares nothing: no other opener comes in between.
bool WinHost::RemoveHeldFile(HostFile& file) {
  DeleteThrough(WinFile::HandleOf(file));
  return true;
}

CopyStaging WinHost::StageCopy(const std::string& source, const std::string& destination, bool failIfExists,
                               Host& steps, FolderNameCache* names) {
  if (EndsInSeparator(destination)) return Refused(CopyRefusal::Other);
  // A reserved device name is no file of the game's: Windows (and Wine) would open the device.
  if (IsReservedDeviceName(ExtractFileName(destination))) return Refused(CopyRefusal::ReservedName);
  // Under Wine a name that is not there costs a read of its whole folder: a run's listing of
  // the folder tells a new file's destination without one.
  std::wstring exactFolder;
  const bool listedAbsent = ListedAbsent(names, destination, &exactFolder);
  // A new file needs nothing of its source to be staged, so that its source is left to a job
  // thread; a host that wraps this one sees each step of its copies on the thread that asks.
  if (listedAbsent && &steps == this) {
    std::unique_ptr<HostFile> temp =
        MakeCopyTemp(ExtractFilePath(destination), ExtractFileName(destination), win32::kNormalAttributes, exactFolder);
    auto staged = std::make_unique<HostStagedCopy>(
        steps, names, Target{0, {}, destination, WideText(destination), true}, std::move(temp), failIfExists);
    if (!staged->Temp().Valid()) return SystemRefused("create", ::GetLastError());
    staged->MakeInBackground(source);
    return staged;
  }
  UniqueHandle from(::CreateFileW(WideText(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!from.Valid()) return CopyRefused{CopyRefusal::Other, WindowsFailure("open", ::GetLastError())};
  const std::optional<FileFacts> sourceInfo = RegularFileInfo(from.Get());
  if (!sourceInfo) return Refused(CopyRefusal::Other);
  std::variant<Target, CopyRefused> target =
      ChooseTarget(destination, from.Get(), *sourceInfo, failIfExists, listedAbsent);
  if (CopyRefused* refused = std::get_if<CopyRefused>(&target)) return std::move(*refused);

  auto staged = std::make_unique<HostStagedCopy>(steps, names, std::move(std::get<Target>(target)), failIfExists);
  if (!staged->Temp().Valid()) return SystemRefused("create", ::GetLastError());
  ::SetLastError(ERROR_SUCCESS);  // a write that a wrapping host refuses leaves it
  if (!CopyBytes(from.Get(), staged->Temp().File(), sourceInfo->size)) return CopyBytesRefused(::GetLastError());
  staged->HoldSource(std::move(from));
  return staged;
}

// Windows has no flush of one volume's files short of an administrator's volume handle: each
// file is flushed on its own, several at a time.
bool WinHost::SyncStaged(std::span<StagedCopy* const> copies) {
  const std::vector<char> flushed = ShareOut(copies, &HostStagedCopy::Flush, true);
  return std::all_of(flushed.begin(), flushed.end(), [](char one) { return one != 0; });
}

// The renames on a few threads at once, between one look at the run's names before them and
// one after, on this thread: under Wine each rename is a round trip to its server, which the
// thread making the copies would otherwise wait for one after another.
std::vector<bool> WinHost::PlaceStaged(std::span<StagedCopy* const> copies) {
  auto copyOf = [](StagedCopy* copy) -> HostStagedCopy& { return *static_cast<HostStagedCopy*>(copy); };
  if (copies.empty()) return {};
  const TempFile& first = copyOf(copies[0]).Temp();
  // Taken in turn where a host wraps this one, or (never in a batch) the copies' folders differ.
  if (!std::all_of(copies.begin(), copies.end(), [this, &copyOf, &first](StagedCopy* copy) {
        const HostStagedCopy& one = copyOf(copy);
        return one.StepsBy(*this) && one.Temp().Names() == first.Names() && one.Temp().Folder() == first.Folder();
      }))
    return PlaceInTurn(copies);
  std::vector<std::string> names;
  for (StagedCopy* copy : copies) names.push_back(copyOf(copy).PlacedFileName());
  std::wstring exactFolder;
  const std::vector<bool> absent = ListedAbsentIn(first.Names(), first.Folder(), names, &exactFolder);
  std::vector<StagedCopy*> targeted;
  std::vector<std::size_t> targetedAt;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (!copyOf(copies[i]).ChooseRenameTarget(absent[i], exactFolder)) continue;
    targeted.push_back(copies[i]);
    targetedAt.push_back(i);
  }
  const std::vector<char> renamed = ShareOut(targeted, &HostStagedCopy::RenameToTarget, false);
  std::vector<bool> placed(copies.size(), false);
  std::vector<std::pair<std::string, std::string>> renames;
  for (std::size_t i = 0; i < targeted.size(); ++i) {
    if (!renamed[i]) continue;
    placed[targetedAt[i]] = true;
    renames.emplace_back(copyOf(targeted[i]).Temp().Name(), names[targetedAt[i]]);
  }
  NoteNamesRenamed(first.Names(), first.Folder(), renames);
  return placed;
}

void WinHost::RemoveStaleCopyTemps(const std::string& folder, Host& steps) {
  for (const std::string& temp : CopyTempsIn(folder)) {
    // Opened sharing nothing: a copy under way holds its file so, and this open fails.
    const std::wstring path = WideText(temp);
    UniqueHandle file(::CreateFileW(path.c_str(), DELETE | FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.Valid()) continue;
    WinFile held(std::move(file), EventPath(path), false);
    steps.RemoveHeldFile(held);
  }
}

}  // namespace pellorin
