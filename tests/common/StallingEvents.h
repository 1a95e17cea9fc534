#pragma once
// File events that stall a run at one point, so that another run can go from start to end
// there (in a child, common/ChildRun.h), seen through a watched host (common/WatchedHost.h): the Nth step that changes a file (a write, a
// truncation, a sync, a file made (named or not), removed, renamed or linked, a folder synced), or the Nth read. At
// 0 it never stalls and only counts.
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <utility>

#include "common/FileEvents.h"
#include "common/WatchedHost.h"

namespace pellorin::test {

enum class StallOn { Change, Read };

class StallingEvents final : public FileEvents {
public:
  StallingEvents(StallOn on, std::uint64_t at, std::function<void()> stall)
      : on_(on), at_(at), stall_(std::move(stall)) {}
  // The points of the kind counted so far.
  std::uint64_t steps = 0;

  void Opened(HostFile*, const std::string&, bool) override {}
  void Closed(HostFile*) override {}
  void BeforeRead(HostFile*, std::uint32_t) override { Step(StallOn::Read); }
  std::uint32_t BeforeWrite(HostFile*, std::uint64_t, std::uint32_t count) override {
    Step(StallOn::Change);
    return count;
  }
  void AfterWrite(HostFile*, std::uint64_t, std::span<const std::uint8_t>) override {}
  void BeforeTruncate(HostFile*) override { Step(StallOn::Change); }
  void Synced(HostFile*) override { Step(StallOn::Change); }
  void Created(const std::string&) override { Step(StallOn::Change); }
  void BeforeRemove(const std::string&) override { Step(StallOn::Change); }
  void BeforeRename(const std::string&, const std::string&) override { Step(StallOn::Change); }
  void FolderSynced(const std::string&) override { Step(StallOn::Change); }
  void CreatedUnnamed(const std::string&) override { Step(StallOn::Change); }
  void BeforeLink(const std::string&, const std::string&) override { Step(StallOn::Change); }

private:
  // Counted one at a time, also from several threads; the stall itself holds no lock, as
  // the run in it steps too.
  void Step(StallOn kind) {
    if (kind != on_) return;
    bool now = false;
    {
      const std::lock_guard<std::mutex> one(lock_);
      now = ++steps == at_;
    }
    if (now) stall_();
  }
  std::mutex lock_;
  StallOn on_;
  std::uint64_t at_;
  std::function<void()> stall_;
};

// Watches the program's host with the events for as long as it lives.
class InstalledEvents {
public:
  explicit InstalledEvents(FileEvents& events) { WatchFileEvents(&events); }
  ~InstalledEvents() { WatchFileEvents(nullptr); }
  InstalledEvents(const InstalledEvents&) = delete;
  InstalledEvents& operator=(const InstalledEvents&) = delete;
};

}  // namespace pellorin::test
