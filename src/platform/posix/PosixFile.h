#pragma once
// The Linux host's open file: a descriptor, closed when it goes.
#include <string>

#include "platform/Host.h"
#include "platform/posix/UniqueFd.h"

namespace pellorin {

class PosixFile final : public HostFile {
public:
  PosixFile(UniqueFd fd, std::string path, bool writeThrough)
      : fd_(std::move(fd)), path_(std::move(path)), writeThrough_(writeThrough) {}

  // The descriptor of a file this host made, under any wrappers.
  static int FdOf(HostFile& file) { return static_cast<PosixFile&>(file.Own()).fd_.Get(); }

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
  bool Close() override { return fd_.Close(); }

private:
  UniqueFd fd_;
  std::string path_;
  bool writeThrough_;
};

}  // namespace pellorin
