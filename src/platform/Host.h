#pragma once
// What the system asks of an operating system, in one interface. The program's own names for
// these calls (support/FileAccess.h and support/FileLifecycle.h; CopyFileA and StageCopy in
// platform/CopyFile.h, SyncFolderOf; ReadFolderEntries, FileExists, PathAttributes,
// FreeDiskSpace, FolderWritable, FileInUse, ToHostPath, LogicalDrives, ExecutablePath;
// LookAtPath, ReadFolderNames, MakeFolders and RealPath in platform/PathLook.h;
// TFileStream, TRegistry, RunLock and the rest of platform/OneRun.h; rpq's HostFacts, Interrupt
// and OutputFolder) are thin adapters over the host in use, UsedHost(): the host's own,
// Host::Default(), unless a test has put another in its place.
//
// Paths are host paths (on Linux over a Wine prefix: platform/WinPath's ToHostPath, which the
// file opens apply themselves). Nothing here reports, logs or throws beyond its result.
//
// A host that wraps another sees each step that changes a file because every such step is a
// call of this interface: a file made, written, shortened, synced or closed goes through its
// HostFile; a name made, removed or renamed, a folder made or synced, through the Host. The
// steps that a host's copy makes on its temporary file are asked of the host it is given
// (`steps`), so that a wrapper that passes itself sees them too.
//
// A run's folder-name cache (FolderNameCache) is inside it too: the host makes it
// (NewFolderNameCache, through platform/FolderNameCache.h's adapter), the run owns it, and only
// the calls that are given it read or change it, so that two runs never share names.
//
// Outside it, Qt reaches the disk itself for the windows (app/): the folder tree's listing
// (FolderModel), the watch on a request to come to the front (OneRunStart), the glyph check's
// report and the screenshots.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/FolderEntries.h"
#include "platform/HostFailure.h"
#include "platform/PathLook.h"
#include "platform/RegistryValue.h"

namespace pellorin {

// A hold on a whole file (HostFile::TakeHold).
enum class Hold { Reading, Updating };

// An open file of a host; destroying it closes it.
class HostFile {
public:
  virtual ~HostFile() = default;

  // The path the file was opened or made by, in the host's one spelling of it (on Windows the
  // full path, so that a file has one spelling whichever way its caller joined it).
  virtual const std::string& Path() const = 0;
  // Whether every write reaches the disk before it returns (opened with write-through).
  virtual bool WriteThrough() const = 0;

  // One read at the position: the number of bytes read (fewer at the end of the file), 0 on
  // failure.
  virtual std::uint32_t Read(void* destination, std::uint32_t count) = 0;
  // One write at the position: the number of bytes written, 0 on failure.
  virtual std::uint32_t Write(const void* source, std::uint32_t count) = 0;
  // The position from the start; nothing when the system cannot tell it.
  virtual std::optional<std::uint64_t> Position() = 0;
  // Moves the position to the given one from the start (past the end is allowed).
  virtual bool MoveTo(std::uint64_t position) = 0;
  // The file's length, the position left where it was.
  virtual std::optional<std::uint64_t> Length() = 0;
  // Sets the file's length (cutting or extending it); the position is left where it was.
  virtual bool Truncate(std::uint64_t length) = 0;
  // Waits until the file's data and length are on the disk (fdatasync; FlushFileBuffers,
  // which on Windows needs write access).
  virtual bool Sync() = 0;

  // A hold on the whole file, taken without waiting: a lock over every byte from offset 0 to
  // the largest offset (those past the end included), owned by this file (not the process),
  // so that holds of different files meet in this process as in another. An Updating hold
  // (exclusive) conflicts with any other hold; Reading holds (shared) only with an Updating
  // one. It refuses no open. On Windows it is LockFileEx(LOCKFILE_FAIL_IMMEDIATELY, plus
  // LOCKFILE_EXCLUSIVE_LOCK for Updating) over offset 0, length 2^64 - 1, which also makes
  // other handles' writes (and, for Updating, reads) of the file fail while held; on Linux an
  // open file description lock (F_OFD_SETLK, F_WRLCK or F_RDLCK, whole file), apart from the
  // sharing locks of Host::OpenFile. The file must be open for reading, and for an Updating
  // hold also for writing. False when another file's hold conflicts (or the call fails). A
  // file takes at most one hold at a time (Windows does not convert locks): ReleaseHold, or
  // closing the file, ends it.
  virtual bool TakeHold(Hold hold) = 0;
  virtual bool ReleaseHold() = 0;
  // TakeHold(Hold::Updating), tried again while other files' holds refuse it, for up to
  // kUpdatingHoldPatienceMs: readers hold a file only while they load what they read (an
  // archive's Open), so a hold that refuses for longer belongs to an update under way. False
  // when a hold still refuses it after that, or the call fails otherwise.
  static constexpr unsigned kUpdatingHoldPatienceMs = 500;
  virtual bool TakeUpdatingHold() = 0;

  // The file's identity on its file system, the same for every open of the file for as long
  // as it exists, and another for a file made anew under the same name: on Linux a digest of
  // the device and inode numbers (st_dev, st_ino), on Windows of the volume serial number and
  // the 128-bit file ID (GetFileInformationByHandleEx, FileIdInfo; the 32-bit serial and the
  // 64-bit index where a file system gives no FileIdInfo). A file system may give a removed
  // file's identity to a new file. Nothing when it cannot be had.
  virtual std::optional<std::uint64_t> Identity() = 0;

  // Closes the file now and reports whether the close succeeded (a write error may surface
  // only here); the file is of no use afterwards.
  virtual bool Close() = 0;

  // The file as the host that made it has it, under any wrappers: what that host's own code
  // reaches the system's handle through.
  virtual HostFile& Own() { return *this; }
};

// Why a copy was not made: what the copy found in its way, or the kind of the system's
// failure, each as platform/CopyFile.h's CopyFileA refuses it.
enum class CopyRefusal {
  ReservedName,      // the destination's name is a device name that Windows reserves
  MissingFolder,     // the destination's folder is not there
  FolderIsAFile,     // a file stands where the destination's folder should be
  FolderReadOnly,    // the destination's folder takes no new files (no right, a read-only disk)
  IsAFolder,         // a folder stands where the file goes
  NotAFile,          // something else than a regular file stands there (a fifo, a device ...)
  ReadOnlyOrHidden,  // the file there is read-only or hidden
  InUse,             // the file there is held open by another program
  DiskFull,          // no room on the disk for the bytes
  Other,             // anything else: the source unreadable, a destination asked not to be replaced ...
};
struct CopyRefused {
  CopyRefusal kind;
  HostFailure failure;  // code 0 when the copy refused by itself, for what it found
};

// A copy made but for its last two steps: its bytes are in the temporary file, neither surely
// on the disk nor in place. Destroying one that was not placed removes the temporary file, so
// that the destination stays as it was; one placed may be destroyed on any thread (on Linux
// it holds the file it replaced until then; on Windows one placed by PlaceStaged holds the new
// file open, sharing nothing, until then).
class StagedCopy {
public:
  virtual ~StagedCopy() = default;
  // Renames the temporary file over the destination (once SyncStaged has taken it to the disk)
  // and reports whether it did. On Linux a destination that was not there when the copy was
  // staged takes no file that another program put there since: the copy then fails.
  virtual bool Place() = 0;
  // Why Place failed, after it did: a destination another program holds open (on Windows),
  // or the system's failure of the rename by its kind; also why a new file's copy, which its
  // staging may leave to other threads, could not be made there.
  virtual CopyRefusal PlaceRefusal() const = 0;
  // Whether a file was at the destination when the copy was staged: the one it replaces.
  virtual bool Replacing() const = 0;
  // The host path that Place renames over: the destination's, or the file a destination that
  // is a symbolic link leads to, whose folder then takes the rename.
  virtual const std::string& PlacedPath() const = 0;
};

// A file open for reading alone, as the file streams read it (platform/FileStream.h);
// destroying it closes it.
class StreamFile {
public:
  virtual ~StreamFile() = default;
  // The file's length when it was opened.
  virtual std::uint64_t Size() const = 0;
  // One read at the position of up to count bytes (a host may read fewer at a time): the
  // number read, 0 at the end of the file; nothing when the system's read fails, its reason
  // then in reason.
  virtual std::optional<std::size_t> Read(void* destination, std::size_t count, std::string& reason) = 0;
  // Moves the position to position bytes from the start (past the end is allowed: a read there
  // gets nothing); false when the system refuses, its reason then in reason.
  virtual bool Seek(std::uint64_t position, std::string& reason) = 0;
};

// The machine's registry, HKEY_LOCAL_MACHINE, as one reader reads it: only for reading, one key
// open at a time. On Windows it is the machine's registry (RegOpenKeyExW, RegQueryValueExW); on
// Linux the Wine prefix's system.reg (platform/RegistryFile), read at the reader's first open.
//
// Key paths: parts separated by "\", empty parts ignored, compared without regard to ASCII
// letter case. A path that starts with "\" is taken from the root; any other from the open
// key, or from the root when none is open. The reader acts as the 32-bit program that the
// game's installer expects: a path whose first part is SOFTWARE is looked for in the 32-bit
// view first (Software\Wow6432Node, on Linux only in a prefix marked "#arch=win64") and then
// in the 64-bit view (Software itself). On Linux a key exists when the file has a line for
// it or for a key below it.
class HostRegistry {
public:
  virtual ~HostRegistry() = default;
  // Opens the key in place of the open one: false, the open key left as it was, when the key
  // is missing (on Linux also when the prefix, its system.reg or the file's header is missing).
  virtual bool OpenKey(const std::string& key) = 0;
  // The value of the open key named name (without regard to ASCII case), its data as Windows
  // stores it; nothing when no key is open or it holds no such value.
  virtual std::optional<RegistryValue> ReadValue(const std::string& name) = 0;
  virtual void CloseKey() = 0;
};

// What taking the run lock came to (Host::TakeRunLock).
enum class RunLockOutcome {
  Taken,        // this process holds the lock now
  HeldByOther,  // another run holds it
  Unavailable   // no lock could be made (no private folder for it): the run goes on unguarded
};

// The run lock, held for as long as the object lives.
class HeldRunLock {
public:
  virtual ~HeldRunLock() = default;
};
// The result of Host::StageCopy: the staged copy, or why there is none.
using CopyStaging = std::variant<std::unique_ptr<StagedCopy>, CopyRefused>;

// A file as its file system tells it apart from every other: its volume (device) and its
// number there. A file keeps it when it is renamed.
struct OutputFileKey {
  std::uint64_t volume = 0, index = 0;
  auto operator<=>(const OutputFileKey&) const = default;
};
// Why an output folder wrote nothing: the path it was at, as its caller shows it (the folder as
// named, the parts below it joined by "/"), and what failed there.
struct OutputRefusal {
  std::string path;
  std::string reason;
};
using OutputWrite = std::variant<OutputFileKey, OutputRefusal>;

// Files written below one folder and nowhere else (Host::OpenOutputFolder). No link can lead a
// write outside it: on Linux every part of a path is opened relative to the folder before it
// without following symbolic links; on Windows a part that is a link (a reparse point) is
// refused. The folder itself, named by the caller, is followed when it is a link.
class HostOutputFolder {
public:
  virtual ~HostOutputFolder() = default;
  // The file that lies at parts below the folder now (links not followed), or nothing: none
  // is there, or nothing was written yet.
  virtual std::optional<OutputFileKey> Existing(const std::vector<std::string>& parts) = 0;
  // Writes bytes to the file at parts below the folder, creating the folder (and its parents)
  // at the first write and the folders on the way, replacing a file that is there through a
  // new file beside it renamed over it (so that a link lying there is replaced, never written
  // through), and gives the written file's key.
  virtual OutputWrite WriteFile(const std::vector<std::string>& parts, std::span<const std::uint8_t> bytes) = 0;
};

// A Ctrl-C noted instead of ending the process (Host::NoteInterrupts), for as long as it lives.
class InterruptNoting {
public:
  virtual ~InterruptNoting() = default;
};

// What a run learns of its folders' names (Host::NewFolderNameCache), kept for as long as the
// run holds it. Mapping a name that does not exist in its exact letter case has to rule out a
// twin in another case (on Linux platform/WinPath's mapping; under Wine the system's own lookup
// of a missing name): without the cache, that is a read of the whole folder for every new file.
// A call given the cache reads each folder once, at its first lookup there; the host's copies
// given it add the names they make and drop those they remove; a folder that changes otherwise
// (on Linux its modification time or identity moves on, on Windows its last write or creation
// time) is read again at its next lookup. On Windows, where the file system matches letter
// case itself, the cache only tells that a name is missing: a destination missing from its
// folder's names is new without a lookup of a name not there. A call given none (null) reads
// the folder at every lookup. Each run has its own, used on one thread at a time and only with
// the host that made it (or one that wraps that host).
class FolderNameCache {
public:
  virtual ~FolderNameCache() = default;
};

class Host {
public:
  virtual ~Host() = default;

  // The host's own: the system's calls themselves.
  static Host& Default();

  // --- Files ---------------------------------------------------------------------------------

  // Opens an existing regular file (never creates one). Bits 0-1 of mode select the access
  // (0 read, 1 write, 2 both; 3 is refused), bits 4-7 the sharing (0, 1 none; 2 read; 3 write;
  // 4 both; above 4 is refused). The path is a Windows-style or host path (platform/WinPath).
  // Removing the file is always shared (RemoveFile while it is held, as on Linux).
  // FILE_FLAG_WRITE_THROUGH (support/FileAccess.h) in flagsAndAttributes makes every write
  // reach the disk before it returns. A file that is read-only (platform/FindFile.h: its owner
  // may not write it, or its stored attributes say so) is refused for write access whoever
  // asks, as Windows refuses it. Null on failure.
  virtual std::unique_ptr<HostFile> OpenFile(const std::string& path, std::uint32_t mode,
                                             std::uint32_t flagsAndAttributes) = 0;
  // OpenFile of a host path taken as it is (no ToHostPath): on Linux a name that holds a "\"
  // or starts with a drive letter is that very file, as the host's folder listings give it.
  virtual std::unique_ptr<HostFile> OpenHostFile(const std::string& hostPath, std::uint32_t mode,
                                                 std::uint32_t flagsAndAttributes) = 0;

  // Creates a new file for reading and writing; fails (null) when the path exists already.
  // The file is held locked exclusively against the other openers of OpenFile until it is
  // closed; on Windows against every opener but one that only reads and lets others write
  // (mode 0x40), and it can be removed. Writes are not write-through: the caller syncs.
  virtual std::unique_ptr<HostFile> CreateNewFile(const std::string& hostPath) = 0;

  // Renames from to to, replacing a file that to names (both in one folder); the folder still
  // has to be synced for that to survive a power cut.
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;

  // Removes the file's name; the folder still has to be synced for that to survive a power
  // cut (SyncFolderOf). On Windows a file that is still open goes when its last handle is
  // closed; until then its name can be neither opened nor made anew.
  virtual bool RemoveFile(const std::string& hostPath) = 0;

  // Why this thread's last call of OpenFile, OpenHostFile, CreateNewFile, RenameFile, RemoveFile,
  // CreateCopyTemp, PlaceCopyTemp, CreateUnnamedCopyTemp or LinkCopyTemp that failed did, for
  // the adapters whose results carry no reason (support/FileAccess.h); nothing when none of
  // them failed on this thread yet. A call that succeeds leaves it as it was, so it is to be
  // asked right after the failure.
  virtual std::optional<HostFailure> LastFailure() = 0;

  // --- Folders -------------------------------------------------------------------------------

  // Syncs the folder that holds the path's last part (the current folder for a bare name), so
  // that the creation, removal or renaming of that entry survives a power cut. False when the
  // folder cannot be opened or synced; true on a Windows file system that cannot flush a
  // folder at all (FAT, some network shares), where flushing a file makes its own entry
  // durable.
  virtual bool SyncFolderOf(const std::string& hostPath) = 0;

  // Appends every entry of the host folder whose name matches the wildcard (platform/Wildcard),
  // "." and ".." included where the host lists them; false when the folder cannot be read.
  // Each entry has the Win32 attribute word made as platform/FindFile.h says.
  virtual bool ReadFolderEntries(const std::string& hostFolder, std::string_view wildcard,
                                 std::vector<FolderEntry>& entries) = 0;
  // True when the path names a regular file (links followed); folders do not count, and ""
  // never exists.
  virtual bool FileExists(const std::string& path) = 0;
  // The Win32 attribute word (faDirectory, faReadOnly, faHidden ..., made as platform/FindFile.h
  // says) of the file or folder at path, a Windows-style or host path (platform/WinPath), links
  // followed; nothing when there is nothing at path. Its folder's names are looked up through
  // names, a run's cache, when given.
  virtual std::optional<std::uint32_t> PathAttributes(const std::string& path, FolderNameCache* names) = 0;

  // The calls below on a host path, taken as it is (no ToHostPath), give a failure in the
  // words of the host's C library (strerror's; on Windows those of the errno that its C runtime
  // makes of the system's code), so that a tool prints the same words for it on both hosts.

  // What lies at the path: its kind and, for a file, its length. A link at the end is looked
  // through when links is Followed (a link that leads nowhere is then Missing), else it is
  // Other (on Windows any reparse point). Missing and Unknown come with the reason. On Windows,
  // as its C runtime looked, separators after the last part are passed over ("a.rpq\" is the
  // file) and Missing always reads "No such file or directory".
  virtual PathLook LookAtPath(const std::string& hostPath, Links links) = 0;
  // Appends the name of every entry of the folder, "." and ".." left out, in the order the
  // system gives them; false, with the reason, when the folder cannot be read.
  virtual bool ReadFolderNames(const std::string& hostFolder, std::vector<std::string>& names, std::string& reason) = 0;
  // Makes the folder and every folder on its way that is not there yet; true when it is there
  // afterwards (also when it was before). False, with the reason, when one cannot be made, or
  // something other than a folder stands at the path or on the way to it ("Not a directory");
  // "" is refused ("Invalid argument").
  virtual bool MakeFolders(const std::string& hostPath, std::string& reason) = 0;

  // --- Copies --------------------------------------------------------------------------------
  // A copy is made as platform/CopyFile.h's CopyFileA says, in three calls: StageCopy, then
  // SyncStaged over one or more staged copies into one folder, then each one's Place (or
  // PlaceStaged over them).

  // The first steps of CopyFileA(source, destination, failIfExists), with its refusals: the
  // staged copy, or why it failed (on Windows a new file's source is read later, its refusals
  // told by Place). The temporary file is made by steps.CreateCopyTemp, written and closed
  // through that file, and renamed or removed by steps.PlaceCopyTemp or steps.RemoveFile; for a
  // destination not there, where the host can, it is made by steps.CreateUnnamedCopyTemp instead
  // and named by steps.LinkCopyTemp (unplaced, it goes when it is closed). With names, a run's
  // cache that outlives the staged copy, the destination's folder is looked up through it, and
  // the names that the copy makes and removes there join it and leave it.
  virtual CopyStaging StageCopy(const std::string& source, const std::string& destination, bool failIfExists,
                                Host& steps, FolderNameCache* names) = 0;

  // Takes the bytes of staged copies whose destinations share one folder to the disk, in
  // fewer round trips than one each where the host can (several syncs under way at once), each
  // through its temporary file's Sync. False when that failed: then none of them may be placed.
  // A batch of copies (platform/CopyBatch.h) calls it on a thread of its own while the thread
  // that staged them stages others.
  virtual bool SyncStaged(std::span<StagedCopy* const> copies) = 0;

  // Places copies that one SyncStaged took to the disk, each as its Place does, and tells which
  // were. In any order: a host may place several at once (Windows, where under Wine each rename
  // is a round trip to its server). The run's names that they were staged with are used only
  // on the calling thread. A host that wraps this one sees each copy's steps in turn.
  virtual std::vector<bool> PlaceStaged(std::span<StagedCopy* const> copies) = 0;

  // Makes the temporary file of a copy into folder (which ends in a separator), named as
  // platform/CopyTempName.h says after name, for writing, hidden, and held sharing nothing
  // until it is closed, so that it can be told from one left behind by a power cut. On Linux
  // it gets the permission bits permissions (less the umask). Null when no name could be made.
  virtual std::unique_ptr<HostFile> CreateCopyTemp(const std::string& folder, const std::string& name,
                                                   std::uint32_t permissions) = 0;

  // Renames a copy's temporary file, still open, over destination (in its folder): replacing
  // a file there when replace is true, else failing when one is there. names: the cache that
  // the copy was staged with, or null; on Windows a new name that it shows missing in every
  // letter case is renamed to by the folder's exact-case path (platform/win32/ExactCaseFolder.h).
  virtual bool PlaceCopyTemp(HostFile& temp, const std::string& destination, bool replace, FolderNameCache* names) = 0;

  // Makes the temporary file of a copy into folder (which ends in a separator) without a name,
  // for writing, with the permission bits permissions (less the umask): a power cut before it
  // is named leaves nothing behind, and naming it is one change of the folder where a rename
  // of a named one is two. Its Path() is what the host reaches it by while it is open (on
  // Linux /proc/self/fd/N). Null where the host or the folder's file system makes no such
  // file (Windows; on Linux one without O_TMPFILE, or no /proc): the copy then makes a named
  // one.
  virtual std::unique_ptr<HostFile> CreateUnnamedCopyTemp(const std::string& folder, std::uint32_t permissions) = 0;

  // Gives an unnamed temporary file, still open, the name destination (in its folder), failing
  // when one is there as PlaceCopyTemp without replacing does; the folder still has to be
  // synced for the name to survive a power cut.
  virtual bool LinkCopyTemp(HostFile& temp, const std::string& destination) = 0;

  // Removes the temporary files of copies and new archives that were cut short (a power cut, a
  // killed run) from the folder: files named as platform/CopyTempName.h says that no run under
  // way holds, each by steps.RemoveFile (on Windows by steps.RemoveHeldFile). One whose
  // temporary file is made but not yet locked (a moment, on Linux) is not told from a dead one;
  // it then fails as a copy whose rename fails.
  virtual void RemoveStaleCopyTemps(const std::string& folder, Host& steps) = 0;

  // Removes the name of a file that this process holds open sharing nothing (a copy's
  // temporary file, a stale one taken for removal): on Windows through that handle, the file
  // going when it is closed; elsewhere as RemoveFile(file.Path()).
  virtual bool RemoveHeldFile(HostFile& file) = 0;

  // --- Disk facts ----------------------------------------------------------------------------

  // The bytes that this process may still write on the disk that holds folder (a Windows-style
  // or host path, platform/WinPath); nothing when the folder cannot be looked at.
  virtual std::optional<std::uint64_t> FreeDiskSpace(const std::string& folder) = 0;
  // False when the folder (a Windows-style or host path, platform/WinPath) is there but refuses
  // new files to this process: on Linux no write and search permission for it, or a read-only
  // file system; on Windows no right to add a file, or a write-protected volume. True when it
  // takes them, and when that cannot be told (a missing folder is for the caller to see).
  // Asked without making a file.
  virtual bool FolderWritable(const std::string& folder) = 0;
  // True when the file at path (a Windows-style or host path, platform/WinPath) is open
  // elsewhere in a way that refuses a writer (on Windows an open that shares nothing; on Linux
  // the share locks of OpenFile); false when it is free, or missing. On Linux its folder's names
  // are looked up through names, a run's cache, when given.
  virtual bool FileInUse(const std::string& path, FolderNameCache* names) = 0;

  // --- Paths ---------------------------------------------------------------------------------

  // The host path that a Windows-style path text names; on Windows, the text itself. On Linux,
  // parts that exist are resolved in their host letter case; from the first part that does not
  // exist on, the rest is kept as written (joined with '/'). A path that ends in a separator
  // keeps one.
  virtual std::string ToHostPath(std::string_view path) = 0;
  // The roots of the drives, as Windows texts with an upper-case letter ("C:\", "Z:\"), in
  // letter order. Never fails: a drive that cannot be read is left out.
  //  - Linux: the drives of the Wine prefix (WinePrefix()), one for each entry
  //    dosdevices/<letter>: that leads to a folder. Devices ("d::"), ports ("com1") and links
  //    that lead nowhere are not drives. Empty when the prefix has no such entry, for
  //    example when there is no prefix at all; the caller then shows the host's root "/".
  //  - Windows: the logical drives that the system lists (GetLogicalDriveStringsW), in the
  //    same form.
  // ToHostPath of a root gives the folder that lists the drive's contents.
  virtual std::vector<std::string> LogicalDrives() = 0;
  // The full path of this process's executable, links resolved; "" when the system does not
  // tell.
  virtual std::string ExecutablePath() = 0;
  // The full path of what lies at a host path with every link on the way resolved, in the
  // system's spelling of it (on Windows the letter case as stored, a drive's path without the
  // "\\?\" the system puts before it); nothing when nothing is there or the system cannot tell.
  virtual std::optional<std::string> RealPath(const std::string& hostPath) = 0;

  // --- A run's folder names ------------------------------------------------------------------

  // An empty cache of folder names for one run, to give the calls above that take one.
  virtual std::unique_ptr<FolderNameCache> NewFolderNameCache() = 0;

  // --- File streams --------------------------------------------------------------------------

  // Opens an existing regular file for reading. The path is a Windows-style or host path
  // (platform/WinPath). The sharing bits of mode (bits 4-7, platform/FileStream.h's fm*): no
  // sharing (fmShareExclusive, or none given) takes the file for this reader alone,
  // fmShareDenyWrite and fmShareDenyNone share it with other readers (on Linux through the
  // locks of platform/posix/FileLock, on Windows through the system's sharing modes); above 4
  // is refused. Null when the file is missing, not a regular file, unreadable or locked by
  // another open, or the sharing is refused, with the system's reason in reason (the text that
  // the stream's open error ends in).
  virtual std::unique_ptr<StreamFile> OpenStream(const std::string& path, std::uint32_t mode, std::string& reason) = 0;

  // --- Output folders ------------------------------------------------------------------------

  // An output folder at path ("" is the current folder). Nothing is made yet: the folder (and
  // its parents) is made by the first write, so that a run that writes nothing leaves no empty
  // folder.
  virtual std::unique_ptr<HostOutputFolder> OpenOutputFolder(const std::string& path) = 0;
  // Why the host would not write parts where they say, or nothing: on Windows a part that it
  // reads as something else (platform/WindowsName.h); nothing on Linux.
  virtual std::optional<std::string> OutputNameProblem(const std::vector<std::string>& parts) = 0;

  // --- The process ---------------------------------------------------------------------------

  // Whether standard error is a terminal, for progress that redraws one line. A Windows
  // console counts once it takes the escape sequences that redraw the line (switched on here
  // where it can); a console that cannot (before Windows 10) gets plain lines, as a file would.
  virtual bool StandardErrorIsTerminal() = 0;
  // Makes standard output and error carry UTF-8 bytes as they are written. On Windows the C
  // runtime would write each "\n" as "\r\n", and a console would read the bytes in its own
  // code page: the same bytes are printed on both hosts, so that scripts read one form, and a
  // console shows the Chinese texts. Nothing to do on Linux.
  virtual void PrepareStandardStreams() = 0;
  // Makes each large block of memory go back to the system when it is freed, so that threads
  // do not each keep the room of the largest blocks they had; the Windows heap does so by
  // itself.
  virtual void ReturnLargeBlocksWhenFreed() = 0;

  // Ctrl-C: SIGINT on Linux, Ctrl-C or Ctrl-Break in a Windows console. On Linux a SIGINT that
  // the parent made the process ignore (a job in the background of a script) stays ignored,
  // whichever handling is asked for.
  //
  // From now on a Ctrl-C writes said on standard error (best effort) and ends the process at
  // once with exitCode; said must live as long as the process. On Windows a console that
  // closes or a session that ends goes on to the default handler.
  virtual void EndAtInterrupt(std::string_view said, int exitCode) = 0;
  // From now on a Ctrl-C is only noted (InterruptNoted), for the caller to stop at a point of
  // its own (on Linux reads and writes under way go on), until the object is destroyed, which
  // restores what was there before. On Linux a SIGINT that the parent blocked is unblocked, so that one that waits is
  // taken now. One at a time.
  virtual std::unique_ptr<InterruptNoting> NoteInterrupts() = 0;
  // True once a Ctrl-C has arrived since the last NoteInterrupts while its object lived.
  virtual bool InterruptNoted() = 0;

  // --- Registry ------------------------------------------------------------------------------

  // A reader of the machine's registry, with no key open and nothing read yet.
  virtual std::unique_ptr<HostRegistry> OpenRegistry() = 0;

  // --- One run -------------------------------------------------------------------------------
  // One run of the program at a time in the user's session. The first start takes the run lock
  // and keeps it until the process ends; a later start finds it held, tells the player, brings
  // the first run's window to the front and ends. On Windows the lock is a named mutex in the
  // session's namespace; on Linux a whole-file lock (flock) in the user's runtime folder
  // ($XDG_RUNTIME_DIR, else a folder of the user's own below the temporary folder). The system
  // lets the lock go when its holder ends, however it ends.

  // Takes the lock without waiting. One holder a process: a second take in a process that
  // holds it reports HeldByOther. Null unless Taken.
  virtual std::unique_ptr<HeldRunLock> TakeRunLock(RunLockOutcome& outcome) = 0;
  // True when a run other than this process holds the lock (while this process holds it, no
  // other can): a file held open then is most likely held by that run.
  virtual bool OtherRunHoldsRunLock() = 0;
  // Asks the run that holds the lock to show its window in front, the window whose caption is
  // given: on Windows it is brought forward from here, which the system allows the program in
  // front (the one the player just started); on Linux the holder is told through
  // RunFrontRequestPath.
  virtual void BringOtherRunToFront(const std::string& caption) = 0;
  // A file that a later start rewrites to ask the holder to come to the front, for the holder
  // to watch; "" where the starter brings the holder forward itself (Windows), or where there
  // is no lock folder.
  virtual std::string RunFrontRequestPath() = 0;
};

// The host in use: Host::Default() unless a HostInUse puts another in its place.
Host& UsedHost();

// Puts a host in the place of the one in use, for the whole process, for as long as it
// lives; the one before comes back after it. Tests only: production code never replaces the
// host.
class HostInUse {
public:
  explicit HostInUse(Host& host);
  ~HostInUse();
  HostInUse(const HostInUse&) = delete;
  HostInUse& operator=(const HostInUse&) = delete;

private:
  Host* before_;
};

}  // namespace pellorin
