#include "common/FaultInjection.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/FileEvents.h"
#include "common/WatchedHost.h"

namespace pellorin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWhole(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One spelling per folder, whether it comes as a folder or as the folder of a file.
std::string FolderKey(const std::string& folder) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(folder.empty() ? fs::path(".") : fs::path(folder), error);
  if (!canonical.has_filename()) canonical = canonical.parent_path();
  return canonical.string();
}
std::string FolderOf(const std::string& path) { return FolderKey(fs::path(path).parent_path().string()); }

struct NameChange {
  enum class Kind { Created, Removed, Renamed } kind;
  std::string path;             // the name made, removed, or renamed to
  std::string from;             // Renamed: the old name
  std::optional<Bytes> synced;  // Removed, and Renamed over a file: what that file held on the disk
};

struct OpenFile {
  std::string path;
  bool writeThrough = false;
};

class Injector final : public test::FileEvents {
public:
  void Arm(const WriteFault& fault) {
    const Lock one(lock_);
    fault_ = fault;
    writes_ = steps_ = 0;
    torn_ = false;
    open_.clear();
    synced_.clear();
    firstWrites_.clear();
    names_.clear();
    made_.clear();
    unnamed_.clear();
  }
  std::uint64_t Writes() const { return writes_; }
  std::uint64_t Steps() const { return steps_; }

  void Opened(HostFile* file, const std::string& hostPath, bool writeThrough) override {
    const Lock one(lock_);
    open_[file] = {hostPath, writeThrough};
  }
  void Closed(HostFile* file) override {
    const Lock one(lock_);
    const auto it = open_.find(file);
    if (it == open_.end()) return;
    // An unnamed file closed goes, and its path may name another file from now on.
    if (unnamed_.erase(it->second.path) != 0) {
      synced_.erase(it->second.path);
      made_.erase(it->second.path);
    }
    open_.erase(it);
  }

  std::uint32_t BeforeWrite(HostFile* file, std::uint64_t position, std::uint32_t count) override {
    const Lock one(lock_);
    ++writes_;
    ++steps_;
    switch (fault_.kind) {
      case WriteFault::Kind::Count:
        return count;
      case WriteFault::Kind::Fail:
        return writes_ == fault_.at ? 0 : count;
      case WriteFault::Kind::FailOnward:
        return writes_ >= fault_.at ? 0 : count;
      case WriteFault::Kind::Stop:
        return writes_ == fault_.at ? Tear(count) : count;
      case WriteFault::Kind::PowerCut: {
        const auto it = open_.find(file);
        if (it != open_.end() && !it->second.writeThrough) {
          KeepSynced(it->second.path);
          KeepFirstWrite(it->second.path, position, count);
        }
        return steps_ == fault_.at ? Tear(count) : count;
      }
    }
    return count;
  }

  void AfterWrite(HostFile* file, std::uint64_t position, std::span<const std::uint8_t> written) override {
    const Lock one(lock_);
    const auto it = open_.find(file);
    if (it != open_.end() && it->second.writeThrough) {
      // On the disk already: it goes into the synced content, if one is kept.
      if (const auto kept = synced_.find(it->second.path); kept != synced_.end() && !written.empty()) {
        Bytes& bytes = kept->second;
        if (bytes.size() < position + written.size()) bytes.resize(position + written.size());
        std::copy(written.begin(), written.end(), bytes.begin() + static_cast<std::ptrdiff_t>(position));
      }
    }
    if (!torn_) return;
    if (fault_.kind == WriteFault::Kind::PowerCut) Strike();
    std::_Exit(kWriteFaultExitCode);
  }

  void BeforeTruncate(HostFile* file) override {
    const Lock one(lock_);
    Step();
    if (const auto it = open_.find(file); Cutting() && it != open_.end()) KeepSynced(it->second.path);
  }

  void Synced(HostFile* file) override {
    const Lock one(lock_);
    Step();  // struck here, the sync never finished
    if (const auto it = open_.find(file); it != open_.end()) {
      synced_.erase(it->second.path);
      firstWrites_.erase(it->second.path);
    }
  }

  void Created(const std::string& hostPath) override {
    const Lock one(lock_);
    made_.insert(hostPath);
    // Recorded first: struck at once, the new name is undone.
    if (Cutting()) {
      synced_[hostPath] = Bytes();
      names_.push_back({NameChange::Kind::Created, hostPath, {}, std::nullopt});
    }
    Step();
  }

  // Nothing on the disk names it: struck before its link, it is gone with the process.
  void CreatedUnnamed(const std::string& path) override {
    const Lock one(lock_);
    made_.insert(path);
    unnamed_.insert(path);
    if (Cutting()) synced_[path] = Bytes();
    Step();
  }

  // A new name for the file, with what of it reached the disk: a name made, as a creation is.
  void BeforeLink(const std::string& from, const std::string& to) override {
    const Lock one(lock_);
    Step();
    unnamed_.erase(from);
    if (made_.erase(from) != 0) made_.insert(to);
    for (auto& [key, file] : open_)
      if (file.path == from) file.path = to;
    if (!Cutting()) return;
    names_.push_back({NameChange::Kind::Created, to, {}, std::nullopt});
    synced_.erase(to);
    if (const auto it = synced_.find(from); it != synced_.end()) {
      synced_[to] = std::move(it->second);
      synced_.erase(from);
    }
  }

  void BeforeRemove(const std::string& hostPath) override {
    const Lock one(lock_);
    Step();
    std::error_code error;
    if (!Cutting()) return;
    if (!fs::is_regular_file(hostPath, error)) return;
    names_.push_back({NameChange::Kind::Removed, hostPath, {}, SyncedContent(hostPath)});
    synced_.erase(hostPath);
  }

  void BeforeRename(const std::string& from, const std::string& to) override {
    const Lock one(lock_);
    Step();
    if (!Cutting()) return;
    std::error_code error;
    std::optional<Bytes> replaced;
    if (fs::is_regular_file(to, error)) replaced = SyncedContent(to);
    names_.push_back({NameChange::Kind::Renamed, to, from, std::move(replaced)});
    synced_.erase(to);
    if (const auto it = synced_.find(from); it != synced_.end()) {
      synced_[to] = std::move(it->second);
      synced_.erase(from);
    }
    firstWrites_.erase(to);
    if (const auto it = firstWrites_.find(from); it != firstWrites_.end()) {
      firstWrites_[to] = it->second;
      firstWrites_.erase(from);
    }
    for (auto& [key, file] : open_)
      if (file.path == from) file.path = to;
    made_.erase(to);
    if (made_.erase(from) != 0) made_.insert(to);
  }

  void FolderSynced(const std::string& folder) override {
    const Lock one(lock_);
    Step();
    if (!Cutting()) return;
    const std::string key = FolderKey(folder);
    std::erase_if(names_, [&](const NameChange& change) {
      return FolderOf(change.path) == key && (change.from.empty() || FolderOf(change.from) == key);
    });
  }

  [[noreturn]] void Strike() {
    const Lock one(lock_);
    test::WatchFileEvents(nullptr);
    for (const auto& [key, file] : open_) key->Own().Close();
    std::error_code error;
    for (const auto& [path, bytes] : synced_) {
      if (unnamed_.contains(path) || !fs::exists(path, error)) continue;
      const auto first = firstWrites_.find(path);
      WriteWhole(path, first == firstWrites_.end() ? bytes : WithoutWrite(ReadWhole(path), bytes, first->second));
    }
    if (!fault_.namesKept) {
      for (auto change = names_.rbegin(); change != names_.rend(); ++change) Undo(*change);
    }
    std::_Exit(kWriteFaultExitCode);
  }

private:
  bool Cutting() const { return fault_.kind == WriteFault::Kind::PowerCut; }

  void Step() {
    if (++steps_ == fault_.at && Cutting()) Strike();
  }

  // The part of a struck write that reaches the file; a part of none ends the process now.
  std::uint32_t Tear(std::uint32_t count) {
    const std::uint32_t part = std::min(fault_.partialBytes, count - 1);
    if (part == 0) {
      if (Cutting()) Strike();
      std::_Exit(kWriteFaultExitCode);
    }
    torn_ = true;
    return part;
  }

  // Nothing is kept for a file whose data is written back: it is on the disk as it is.
  void KeepSynced(const std::string& path) {
    if (fault_.oldDataWrittenBack && !fault_.firstWriteLost && !made_.contains(path)) return;
    if (!synced_.contains(path)) synced_[path] = ReadWhole(path);
  }
  // Where the first write since the last sync of a file there before arming went, when that
  // write alone is to be lost.
  void KeepFirstWrite(const std::string& path, std::uint64_t position, std::uint32_t count) {
    if (!fault_.firstWriteLost || made_.contains(path) || firstWrites_.contains(path)) return;
    firstWrites_[path] = {position, position + count};
  }
  // The file as it is, with the bytes of one write as they were at the last sync (zeros past
  // what it held then).
  static Bytes WithoutWrite(Bytes now, const Bytes& synced, std::pair<std::uint64_t, std::uint64_t> write) {
    for (std::uint64_t i = write.first; i < write.second && i < now.size(); ++i)
      now[i] = i < synced.size() ? synced[i] : 0;
    return now;
  }
  Bytes SyncedContent(const std::string& path) const {
    const auto it = synced_.find(path);
    return it != synced_.end() ? it->second : ReadWhole(path);
  }

  static void Undo(const NameChange& change) {
    std::error_code error;
    switch (change.kind) {
      case NameChange::Kind::Created:
        fs::remove(change.path, error);
        break;
      case NameChange::Kind::Removed:
        WriteWhole(change.path, *change.synced);
        break;
      case NameChange::Kind::Renamed:
        fs::rename(change.path, change.from, error);
        if (change.synced) WriteWhole(change.path, *change.synced);
        break;
    }
  }

  // The steps come one at a time, also those made on several threads at once.
  using Lock = std::lock_guard<std::recursive_mutex>;
  std::recursive_mutex lock_;
  WriteFault fault_;
  std::uint64_t writes_ = 0;
  std::uint64_t steps_ = 0;
  bool torn_ = false;
  std::map<HostFile*, OpenFile> open_;
  std::map<std::string, Bytes> synced_;  // by path: the content on the disk, for files changed since
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> firstWrites_;  // by path: [begin, end)
  std::vector<NameChange> names_;                                               // in the order they were made
  std::set<std::string> made_;                                                  // paths of the files made since arming
  std::set<std::string> unnamed_;  // paths of the unnamed files still open and not linked
};

Injector injector;

}  // namespace

void ArmWriteFault(const WriteFault& fault) {
  test::WatchFileEvents(nullptr);
  injector.Arm(fault);
  test::WatchFileEvents(&injector);
}

void DisarmWriteFault() { test::WatchFileEvents(nullptr); }

std::uint64_t WritesSinceArmed() { return injector.Writes(); }
std::uint64_t StepsSinceArmed() { return injector.Steps(); }

void PowerCutNow() { injector.Strike(); }

}  // namespace pellorin
