/*
 * Passes host and file calls on to an inner object, so that a subclass overrides only the calls it
 * wants to see or change. A host wrapper borrows its inner host, while a file wrapper owns its
 * inner file. Files come back from the inner host just as it made them; a subclass that wants to
 * see their reads and writes puts a FileWrapper around them. When such a file is handed back to be
 * placed, linked or removed, one wrapper is taken off before the inner host gets it.
 */
#pragma once
// A Host that hands every call to another, and a HostFile that hands every call to the file
// of the other: the base of a test's host that changes a few calls and keeps the rest. The
// steps of a copy's temporary file are asked of this host, so that an override sees them.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Host.h"

namespace pellorin::test {

// Owns the wrapped file, which is destroyed with the wrapper. Results pass through unchanged,
// short counts, false and empty optionals included, so a subclass overrides a method to alter what
// callers see.
class FileWrapper : public HostFile {
public:
  // inner must not be null: the methods dereference it without a check.
  explicit FileWrapper(std::unique_ptr<HostFile> inner) : inner_(std::move(inner)) {}

  const std::string& Path() const override { return inner_->Path(); }
  bool WriteThrough() const override { return inner_->WriteThrough(); }
  std::uint32_t Read(void* destination, std::uint32_t count) override { return inner_->Read(destination, count); }
  std::uint32_t Write(const void* source, std::uint32_t count) override { return inner_->Write(source, count); }
  std::optional<std::uint64_t> Position() override { return inner_->Position(); }
  bool MoveTo(std::uint64_t position) override { return inner_->MoveTo(position); }
  std::optional<std::uint64_t> Length() override { return inner_->Length(); }
  bool Truncate(std::uint64_t length) override { return inner_->Truncate(length); }
  bool Sync() override { return inner_->Sync(); }
  bool TakeHold(Hold hold) override { return inner_->TakeHold(hold); }
  bool ReleaseHold() override { return inner_->ReleaseHold(); }
  bool TakeUpdatingHold() override { return inner_->TakeUpdatingHold(); }
  std::optional<std::uint64_t> Identity() override { return inner_->Identity(); }
  // Closing leaves inner_ in place, so Path() and the other calls still reach the closed file
  // until the wrapper is destroyed.
  bool Close() override { return inner_->Close(); }
  // Asks the inner file, not *this, so calls made on the result do not pass through a subclass's
  // overrides.
  HostFile& Own() override { return inner_->Own(); }

  // The file a wrapper hands its calls to; any other file as it is.
  static HostFile& InnerOf(HostFile& file) {
    // The pointer form of dynamic_cast gives null for a file that is no FileWrapper, where the
    // reference form would throw. One layer comes off: with two wrappers around a file the result
    // is the inner wrapper, and a second HostWrapper below takes off the next.
    auto* wrapper = dynamic_cast<FileWrapper*>(&file);
    return wrapper != nullptr ? *wrapper->inner_ : file;
  }

protected:
  // An override reaches the wrapped file through this; calling the same method on itself would
  // recurse without end.
  HostFile& Inner() { return *inner_; }

private:
  std::unique_ptr<HostFile> inner_;
};

class HostWrapper : public Host {
public:
  // Only a reference is kept, so inner must outlive this host.
  explicit HostWrapper(Host& inner) : inner_(inner) {}

  // The file is returned unwrapped, null included, so an override that only notes the call sees
  // the opening but not the reads and writes that follow.
  std::unique_ptr<HostFile> OpenFile(const std::string& path, std::uint32_t mode,
                                     std::uint32_t flagsAndAttributes) override {
    return inner_.OpenFile(path, mode, flagsAndAttributes);
  }
  std::unique_ptr<HostFile> OpenHostFile(const std::string& hostPath, std::uint32_t mode,
                                         std::uint32_t flagsAndAttributes) override {
    return inner_.OpenHostFile(hostPath, mode, flagsAndAttributes);
  }
  std::unique_ptr<HostFile> CreateNewFile(const std::string& hostPath) override {
    return inner_.CreateNewFile(hostPath);
  }
  bool RenameFile(const std::string& from, const std::string& to) override { return inner_.RenameFile(from, to); }
  bool RemoveFile(const std::string& hostPath) override { return inner_.RemoveFile(hostPath); }
  // Tells of the inner host's failures only. An override that fails a call without asking the
  // inner host must override this too if callers are to learn a matching reason.
  std::optional<HostFailure> LastFailure() override { return inner_.LastFailure(); }
  bool SyncFolderOf(const std::string& hostPath) override { return inner_.SyncFolderOf(hostPath); }
  bool ReadFolderEntries(const std::string& hostFolder, std::string_view wildcard,
                         std::vector<FolderEntry>& entries) override {
    return inner_.ReadFolderEntries(hostFolder, wildcard, entries);
  }
  bool FileExists(const std::string& path) override { return inner_.FileExists(path); }
  std::optional<std::uint32_t> PathAttributes(const std::string& path, FolderNameCache* names) override {
    return inner_.PathAttributes(path, names);
  }
  PathLook LookAtPath(const std::string& hostPath, Links links) override { return inner_.LookAtPath(hostPath, links); }
  bool ReadFolderNames(const std::string& hostFolder, std::vector<std::string>& names, std::string& reason) override {
    return inner_.ReadFolderNames(hostFolder, names, reason);
  }
  bool MakeFolders(const std::string& hostPath, std::string& reason) override {
    return inner_.MakeFolders(hostPath, reason);
  }

  // steps is handed on as given, with neither inner_ nor *this put in its place. A caller that
  // wants a subclass's overrides to see the copy's steps therefore passes that outermost host
  // itself.
  CopyStaging StageCopy(const std::string& source, const std::string& destination, bool failIfExists, Host& steps,
                        FolderNameCache* names) override {
    return inner_.StageCopy(source, destination, failIfExists, steps, names);
  }
  bool SyncStaged(std::span<StagedCopy* const> copies) override { return inner_.SyncStaged(copies); }
  std::vector<bool> PlaceStaged(std::span<StagedCopy* const> copies) override { return inner_.PlaceStaged(copies); }
  std::unique_ptr<HostFile> CreateCopyTemp(const std::string& folder, const std::string& name,
                                           std::uint32_t permissions) override {
    return inner_.CreateCopyTemp(folder, name, permissions);
  }
  // A file this host wrapped is handed over as the inner host's.
  bool PlaceCopyTemp(HostFile& temp, const std::string& destination, bool replace, FolderNameCache* names) override {
    // Without the unwrapping, the inner host would be given a wrapper it did not make. The wrapper
    // still owns the file object after the call.
    return inner_.PlaceCopyTemp(FileWrapper::InnerOf(temp), destination, replace, names);
  }
  std::unique_ptr<HostFile> CreateUnnamedCopyTemp(const std::string& folder, std::uint32_t permissions) override {
    return inner_.CreateUnnamedCopyTemp(folder, permissions);
  }
  bool LinkCopyTemp(HostFile& temp, const std::string& destination) override {
    return inner_.LinkCopyTemp(FileWrapper::InnerOf(temp), destination);
  }
  void RemoveStaleCopyTemps(const std::string& folder, Host& steps) override {
    inner_.RemoveStaleCopyTemps(folder, steps);
  }
  bool RemoveHeldFile(HostFile& file) override { return inner_.RemoveHeldFile(FileWrapper::InnerOf(file)); }

  std::optional<std::uint64_t> FreeDiskSpace(const std::string& folder) override {
    return inner_.FreeDiskSpace(folder);
  }
  bool FolderWritable(const std::string& folder) override { return inner_.FolderWritable(folder); }
  bool FileInUse(const std::string& path, FolderNameCache* names) override { return inner_.FileInUse(path, names); }
  std::string ToHostPath(std::string_view path) override { return inner_.ToHostPath(path); }
  std::vector<std::string> LogicalDrives() override { return inner_.LogicalDrives(); }
  std::string ExecutablePath() override { return inner_.ExecutablePath(); }
  std::optional<std::string> RealPath(const std::string& hostPath) override { return inner_.RealPath(hostPath); }
  // The cache comes from the inner host, the same one that gets it back as names in
  // PathAttributes, StageCopy, PlaceCopyTemp and FileInUse.
  std::unique_ptr<FolderNameCache> NewFolderNameCache() override { return inner_.NewFolderNameCache(); }

  std::unique_ptr<StreamFile> OpenStream(const std::string& path, std::uint32_t mode, std::string& reason) override {
    return inner_.OpenStream(path, mode, reason);
  }
  std::unique_ptr<HostRegistry> OpenRegistry() override { return inner_.OpenRegistry(); }
  std::unique_ptr<HostOutputFolder> OpenOutputFolder(const std::string& path) override {
    return inner_.OpenOutputFolder(path);
  }
  std::optional<std::string> OutputNameProblem(const std::vector<std::string>& parts) override {
    return inner_.OutputNameProblem(parts);
  }
  bool StandardErrorIsTerminal() override { return inner_.StandardErrorIsTerminal(); }
  void PrepareStandardStreams() override { inner_.PrepareStandardStreams(); }
  void ReturnLargeBlocksWhenFreed() override { inner_.ReturnLargeBlocksWhenFreed(); }
  void EndAtInterrupt(std::string_view said, int exitCode) override { inner_.EndAtInterrupt(said, exitCode); }
  std::unique_ptr<InterruptNoting> NoteInterrupts() override { return inner_.NoteInterrupts(); }
  bool InterruptNoted() override { return inner_.InterruptNoted(); }
  std::unique_ptr<HeldRunLock> TakeRunLock(RunLockOutcome& outcome) override { return inner_.TakeRunLock(outcome); }
  bool OtherRunHoldsRunLock() override { return inner_.OtherRunHoldsRunLock(); }
  void BringOtherRunToFront(const std::string& caption) override { inner_.BringOtherRunToFront(caption); }
  std::string RunFrontRequestPath() override { return inner_.RunFrontRequestPath(); }

protected:
  Host& Inner() { return inner_; }

private:
  Host& inner_;
};

}  // namespace pellorin::test
