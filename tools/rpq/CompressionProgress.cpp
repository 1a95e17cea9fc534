#include "CompressionProgress.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "HostFacts.h"

namespace pellorin::rpq {

namespace {

std::string MiB(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

CompressionProgress::CompressionProgress(std::uint64_t totalBytes) : total_(totalBytes) {
  if (StandardErrorIsTerminal() && totalBytes != 0) display_.emplace(std::cerr, true);
}

void CompressionProgress::Advance(std::uint64_t bytes) {
  done_ += bytes;
  if (!display_) return;
  const std::uint64_t percent = done_ * 100 / total_;
  if (percent == shownPercent_ && done_ != bytes) return;
  shownPercent_ = percent;
  display_->Show("compressed " + MiB(done_) + " of " + MiB(total_), static_cast<std::size_t>(percent), 100);
}

std::uint64_t TotalFileBytes(const std::vector<MemberFile>& files) {
  std::uint64_t total = 0;
  for (const MemberFile& file : files) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file.hostPath, error);
    if (!error) total += size;
  }
  return total;
}

}  // namespace pellorin::rpq
