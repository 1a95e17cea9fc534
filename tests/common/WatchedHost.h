#pragma once
// A host over another that reports each step made through it to FileEvents (common/FileEvents.h),
// from whichever thread made the step: what the fault injection and the stalling tests see of a run. A test program
// that watches (WatchFileEvents) has the default host watched so from its start on, so that
// the files it opened before it began to watch are seen too.
#include <atomic>
#include <memory>
#include <string>

#include "common/FileEvents.h"
#include "common/HostWrapper.h"

namespace pellorin::test {

// The path in the host's one spelling (HostFile::Path): on Windows the full path.
std::string OneSpelling(const std::string& hostPath);

// Reports the steps made through the host in use to events from now on; null: to none.
void WatchFileEvents(FileEvents* events);

class WatchedHost final : public HostWrapper {
public:
  explicit WatchedHost(Host& inner) : HostWrapper(inner) {}
  void Watch(FileEvents* events) { events_ = events; }

  std::unique_ptr<HostFile> OpenFile(const std::string& path, std::uint32_t mode,
                                     std::uint32_t flagsAndAttributes) override;
  std::unique_ptr<HostFile> OpenHostFile(const std::string& hostPath, std::uint32_t mode,
                                         std::uint32_t flagsAndAttributes) override;
  std::unique_ptr<HostFile> CreateNewFile(const std::string& hostPath) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& hostPath) override;
  bool SyncFolderOf(const std::string& hostPath) override;
  bool MakeFolders(const std::string& hostPath, std::string& reason) override;
  std::unique_ptr<HostFile> CreateCopyTemp(const std::string& folder, const std::string& name,
                                           std::uint32_t permissions) override;
  bool PlaceCopyTemp(HostFile& temp, const std::string& destination, bool replace, FolderNameCache* names) override;
  std::unique_ptr<HostFile> CreateUnnamedCopyTemp(const std::string& folder, std::uint32_t permissions) override;
  bool LinkCopyTemp(HostFile& temp, const std::string& destination) override;
  bool RemoveHeldFile(HostFile& file) override;

  // Calls the events watching, if any.
  template <typename Call>
  void Report(Call call) {
    if (FileEvents* events = events_) call(*events);
  }

private:
  enum class Made { Opened, Named, Unnamed };
  std::unique_ptr<HostFile> Watched(std::unique_ptr<HostFile> file, Made made, bool opened);

  std::atomic<FileEvents*> events_ = nullptr;
};

}  // namespace pellorin::test
