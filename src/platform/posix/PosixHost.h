#pragma once
// The Linux host (over a Wine prefix), one file per division: the host itself and its calls on
// names (opening, making, renaming, removing, syncing a folder) in PosixHost.cpp; the rest of
// files in PosixFile.cpp, folders (output folders among them) in PosixFolders.cpp, copies in
// CopyFile.cpp, paths in PosixPaths.cpp, the registry in PosixRegistry.cpp, one run at a time
// in PosixRun.cpp, the process's standard streams, heap and Ctrl-C in PosixProcess.cpp, and a
// run's folder names in FolderNames.cpp. See platform/Host.h for each call's contract.
#include <cstddef>
#include <string_view>

#include "platform/Host.h"

namespace pellorin {

class PosixHost final : public Host {
public:
  std::unique_ptr<HostFile> OpenFile(const std::string& path, std::uint32_t mode,
                                     std::uint32_t flagsAndAttributes) override;
  std::unique_ptr<HostFile> OpenHostFile(const std::string& hostPath, std::uint32_t mode,
                                         std::uint32_t flagsAndAttributes) override;
  std::unique_ptr<HostFile> CreateNewFile(const std::string& hostPath) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& hostPath) override;
  std::optional<HostFailure> LastFailure() override;
  bool SyncFolderOf(const std::string& hostPath) override;

  bool ReadFolderEntries(const std::string& hostFolder, std::string_view wildcard,
                         std::vector<FolderEntry>& entries) override;
  bool FileExists(const std::string& path) override;
  std::optional<std::uint32_t> PathAttributes(const std::string& path, FolderNameCache* names) override;
  PathLook LookAtPath(const std::string& hostPath, Links links) override;
  bool ReadFolderNames(const std::string& hostFolder, std::vector<std::string>& names, std::string& reason) override;
  bool MakeFolders(const std::string& hostPath, std::string& reason) override;
  std::optional<std::uint64_t> FreeDiskSpace(const std::string& folder) override;
  bool FolderWritable(const std::string& folder) override;
  bool FileInUse(const std::string& path, FolderNameCache* names) override;
  std::string ToHostPath(std::string_view path) override;
  std::vector<std::string> LogicalDrives() override;
  std::string ExecutablePath() override;
  std::optional<std::string> RealPath(const std::string& hostPath) override;
  std::unique_ptr<FolderNameCache> NewFolderNameCache() override;

  CopyStaging StageCopy(const std::string& source, const std::string& destination, bool failIfExists, Host& steps,
                        FolderNameCache* names) override;
  bool SyncStaged(std::span<StagedCopy* const> copies) override;
  std::vector<bool> PlaceStaged(std::span<StagedCopy* const> copies) override;
  std::unique_ptr<HostFile> CreateCopyTemp(const std::string& folder, const std::string& name,
                                           std::uint32_t permissions) override;
  bool PlaceCopyTemp(HostFile& temp, const std::string& destination, bool replace, FolderNameCache* names) override;
  std::unique_ptr<HostFile> CreateUnnamedCopyTemp(const std::string& folder, std::uint32_t permissions) override;
  bool LinkCopyTemp(HostFile& temp, const std::string& destination) override;
  void RemoveStaleCopyTemps(const std::string& folder, Host& steps) override;
  bool RemoveHeldFile(HostFile& file) override { return RemoveFile(file.Path()); }

  std::unique_ptr<StreamFile> OpenStream(const std::string& path, std::uint32_t mode, std::string& reason) override;
  std::unique_ptr<HostRegistry> OpenRegistry() override;

  std::unique_ptr<HostOutputFolder> OpenOutputFolder(const std::string& path) override;
  std::optional<std::string> OutputNameProblem(const std::vector<std::string>& parts) override;

  bool StandardErrorIsTerminal() override;
  void PrepareStandardStreams() override;
  void ReturnLargeBlocksWhenFreed() override;
  void EndAtInterrupt(std::string_view said, int exitCode) override;
  std::unique_ptr<InterruptNoting> NoteInterrupts() override;
  bool InterruptNoted() override;
  std::unique_ptr<HeldRunLock> TakeRunLock(RunLockOutcome& outcome) override;
  bool OtherRunHoldsRunLock() override;
  void BringOtherRunToFront(const std::string& caption) override;
  std::string RunFrontRequestPath() override;
};

// The failure of doing something, with errno's code and text; NoteFailure keeps it as this
// thread's last (Host::LastFailure). Each returns what its failed call returns.
HostFailure PosixFailure(std::string_view doing, int error);
std::nullptr_t NoteFailure(HostFailure failure);
bool NoteFailed(std::string_view doing);  // errno's, false

}  // namespace pellorin
