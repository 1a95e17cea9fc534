#pragma once
// The Windows host's open file: a HANDLE, closed when it goes.
#include <string>

#include "platform/Host.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Windows.h"

namespace pellorin {

class WinFile final : public HostFile {
public:
  // path: the file's full path (EventPath), its one spelling.
  WinFile(UniqueHandle handle, std::string path, bool writeThrough)
      : handle_(std::move(handle)), path_(std::move(path)), writeThrough_(writeThrough) {}

  // The handle of a file this host made, under any wrappers.
  static HANDLE HandleOf(HostFile& file) { return static_cast<WinFile&>(file.Own()).handle_.Get(); }

  const std::string& Path() const override { return path_; }
  bool WriteThrough() const override { return writeThrough_; }
  std::uint32_t Read(void* destination, std::uint32_t count) override;
  std::uint32_t Write(const void* source, std::uint32_t count) override;
  std::optional<std::uint64_t> Position() override;
  bool MoveTo(std::uint64_t position) override;
  std::optional<std::uint64_t> Length() override;
  bool Truncate(std::uint64_t length) override;
  bool Sync() override;
  bool TakeHold(Hold hold) override;
  bool ReleaseHold() override;
  bool TakeUpdatingHold() override;
  std::optional<std::uint64_t> Identity() override;
  bool Close() override { return handle_.Close(); }

private:
  UniqueHandle handle_;
  std::string path_;
  bool writeThrough_;
};

}  // namespace pellorin
