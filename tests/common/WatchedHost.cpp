/*
 * Turns the steps made through a host into FileEvents calls. The files it opens or makes come back
 * inside a WatchedFile, whose address is the identity the events see from Opened to Closed. Reads,
 * writes, truncations, renames, links and removals are reported before they are made, so that an
 * event can act first; syncs and new files or folders are reported after they succeed. The events
 * pointer is looked up at each report, so one host serves successive watchers.
 */
#include "common/WatchedHost.h"

#include <span>

#include "platform/WinPath.h"

namespace pellorin::test {
namespace {

// The default host, watched from the start of the program on.
WatchedHost& ProgramHost() {
  // Built at the first call, so it is ready for whichever static initializer or caller comes
  // first.
  static WatchedHost host(Host::Default());
  return host;
}
// Its initializer calls ProgramHost(), so the host is complete before this object and is destroyed
// after it.
const HostInUse programHostInUse(ProgramHost());

class WatchedFile final : public FileWrapper {
public:
  WatchedFile(std::unique_ptr<HostFile> inner, WatchedHost& host) : FileWrapper(std::move(inner)), host_(host) {}
  // A file dropped without Close() is still reported closed, once. The inner file belongs to the
  // base class and is still alive here.
  ~WatchedFile() override {
    if (!closed_) host_.Report([&](FileEvents& events) { events.Closed(this); });
  }

  std::uint32_t Read(void* destination, std::uint32_t count) override {
    host_.Report([&](FileEvents& events) { events.BeforeRead(this, count); });
    return Inner().Read(destination, count);
  }
  std::uint32_t Write(const void* source, std::uint32_t count) override {
    // The position is taken first because the write moves it; an unknown one is reported as 0.
    // BeforeWrite may then cut the count: if it answers 1000 for 4096, the inner file is asked for
    // 1000 bytes, and AfterWrite and the caller get the number really written.
    const std::uint64_t position = Inner().Position().value_or(0);
    host_.Report([&](FileEvents& events) { count = events.BeforeWrite(this, position, count); });
    if (count == 0) return 0;
    const std::uint32_t written = Inner().Write(source, count);
    host_.Report([&](FileEvents& events) {
      events.AfterWrite(this, position, {static_cast<const std::uint8_t*>(source), written});
    });
    return written;
  }
  bool Truncate(std::uint64_t length) override {
    host_.Report([&](FileEvents& events) { events.BeforeTruncate(this); });
    return Inner().Truncate(length);
  }
  bool Sync() override {
    if (!Inner().Sync()) return false;
    host_.Report([&](FileEvents& events) { events.Synced(this); });
    return true;
  }
  bool Close() override {
    if (!closed_) host_.Report([&](FileEvents& events) { events.Closed(this); });
    // Set whether or not the inner close succeeds, so neither a second Close() nor the destructor
    // reports again.
    closed_ = true;
    return Inner().Close();
  }

private:
  WatchedHost& host_;
  bool closed_ = false;
};

}  // namespace

void WatchFileEvents(FileEvents* events) { ProgramHost().Watch(events); }

std::unique_ptr<HostFile> WatchedHost::Watched(std::unique_ptr<HostFile> file, Made made, bool opened) {
  if (!file) return nullptr;
  // Wrapped even when nothing is watching, so that events installed later see the file's further
  // steps.
  auto watched = std::make_unique<WatchedFile>(std::move(file), *this);
  Report([&](FileEvents& events) {
    if (made == Made::Named) events.Created(watched->Path());
    if (made == Made::Unnamed) events.CreatedUnnamed(watched->Path());
    if (opened) events.Opened(watched.get(), watched->Path(), watched->WriteThrough());
  });
  return watched;
}

std::unique_ptr<HostFile> WatchedHost::OpenFile(const std::string& path, std::uint32_t mode,
                                                std::uint32_t flagsAndAttributes) {
  // Opened is reported only if one of the two lowest bits of mode is set: modes 1, 2 and 3 report
  // it, 0 and 4 do not. The file is wrapped either way.
  return Watched(Inner().OpenFile(path, mode, flagsAndAttributes), Made::Opened, (mode & 3u) != 0);
}

std::unique_ptr<HostFile> WatchedHost::OpenHostFile(const std::string& hostPath, std::uint32_t mode,
                                                    std::uint32_t flagsAndAttributes) {
  return Watched(Inner().OpenHostFile(hostPath, mode, flagsAndAttributes), Made::Opened, (mode & 3u) != 0);
}

std::unique_ptr<HostFile> WatchedHost::CreateNewFile(const std::string& hostPath) {
  return Watched(Inner().CreateNewFile(hostPath), Made::Named, true);
}

std::unique_ptr<HostFile> WatchedHost::CreateCopyTemp(const std::string& folder, const std::string& name,
                                                      std::uint32_t permissions) {
  return Watched(Inner().CreateCopyTemp(folder, name, permissions), Made::Named, true);
}

std::unique_ptr<HostFile> WatchedHost::CreateUnnamedCopyTemp(const std::string& folder, std::uint32_t permissions) {
  return Watched(Inner().CreateUnnamedCopyTemp(folder, permissions), Made::Unnamed, true);
}

bool WatchedHost::RenameFile(const std::string& from, const std::string& to) {
  Report([&](FileEvents& events) { events.BeforeRename(OneSpelling(from), OneSpelling(to)); });
  return Inner().RenameFile(from, to);
}

bool WatchedHost::RemoveFile(const std::string& hostPath) {
  Report([&](FileEvents& events) { events.BeforeRemove(OneSpelling(hostPath)); });
  return Inner().RemoveFile(hostPath);
}

bool WatchedHost::SyncFolderOf(const std::string& hostPath) {
  if (!Inner().SyncFolderOf(hostPath)) return false;
  const std::string folder = ExtractFilePath(hostPath);
  // A bare file name may leave no folder part, which is then reported as the current folder.
  Report([&](FileEvents& events) { events.FolderSynced(OneSpelling(folder.empty() ? "." : folder)); });
  return true;
}

bool WatchedHost::MakeFolders(const std::string& hostPath, std::string& reason) {
  if (!Inner().MakeFolders(hostPath, reason)) return false;
  Report([&](FileEvents& events) { events.FolderMade(OneSpelling(hostPath)); });
  return true;
}

bool WatchedHost::PlaceCopyTemp(HostFile& temp, const std::string& destination, bool replace, FolderNameCache* names) {
  Report([&](FileEvents& events) { events.BeforeRename(temp.Path(), OneSpelling(destination)); });
  // The base class's method is called instead of Inner()'s, as it takes the WatchedFile off temp
  // first.
  return HostWrapper::PlaceCopyTemp(temp, destination, replace, names);
}

bool WatchedHost::LinkCopyTemp(HostFile& temp, const std::string& destination) {
  Report([&](FileEvents& events) { events.BeforeLink(temp.Path(), OneSpelling(destination)); });
  return HostWrapper::LinkCopyTemp(temp, destination);
}

bool WatchedHost::RemoveHeldFile(HostFile& file) {
  Report([&](FileEvents& events) { events.BeforeRemove(file.Path()); });
  return HostWrapper::RemoveHeldFile(file);
}

}  // namespace pellorin::test
