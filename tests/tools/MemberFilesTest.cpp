#include "MemberFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "Errors.h"
#include "common/HostWrapper.h"
#include "common/TempDir.h"

namespace pellorin::rpq {
namespace {

using test::Bytes;

// How the host in use gives a member's file: refused, or with the length it says and reads
// of at most readLimit bytes, none after cutAfter bytes (a file cut short while it is read).
struct Giving {
  bool refused = false;
  std::optional<std::uint64_t> length;  // nothing: the file's own
  std::uint32_t readLimit = UINT32_MAX;
  std::uint64_t cutAfter = UINT64_MAX;
};

class GivingFile : public test::FileWrapper {
public:
  GivingFile(std::unique_ptr<HostFile> inner, const Giving& giving) : FileWrapper(std::move(inner)), giving_(giving) {}
  std::optional<std::uint64_t> Length() override { return giving_.length ? giving_.length : FileWrapper::Length(); }
  std::uint32_t Read(void* destination, std::uint32_t count) override {
    const std::uint64_t left = giving_.cutAfter - std::min(giving_.cutAfter, read_);
    count = static_cast<std::uint32_t>(std::min<std::uint64_t>({count, giving_.readLimit, left}));
    const std::uint32_t got = count == 0 ? 0 : FileWrapper::Read(destination, count);
    read_ += got;
    return got;
  }

private:
  const Giving& giving_;
  std::uint64_t read_ = 0;
};

class GivingHost : public test::HostWrapper {
public:
  explicit GivingHost(const Giving& giving) : HostWrapper(Host::Default()), giving_(giving) {}
  std::unique_ptr<HostFile> OpenHostFile(const std::string& hostPath, std::uint32_t mode,
                                         std::uint32_t flagsAndAttributes) override {
    if (giving_.refused) return nullptr;
    std::unique_ptr<HostFile> file = HostWrapper::OpenHostFile(hostPath, mode, flagsAndAttributes);
    return file ? std::make_unique<GivingFile>(std::move(file), giving_) : nullptr;
  }

private:
  const Giving& giving_;
};

TEST(MemberFiles, AFileIsReadWholeThroughTheHostInUseOrRefusedWithItsReason) {
  const test::TempDir dir;
  const std::string path = dir / "member.txt";
  const Bytes content{'s', 'w', 'o', 'r', 'd', ' ', 'o', 'f', ' ', 'a', 's', 'h'};
  test::WriteFile(path, content);

  const struct {
    const char* what;
    Giving giving;  // refused, length, readLimit, cutAfter
    std::optional<std::string> refusal;
  } cases[] = {
      {"read in pieces", {false, std::nullopt, 5, UINT64_MAX}, std::nullopt},
      {"not opened", {true, std::nullopt, UINT32_MAX, UINT64_MAX}, "cannot open the file"},
      // Told before a byte is read: the reads would end at once.
      {"2 GiB", {false, 0x80000000u, UINT32_MAX, 0}, "too large for an archive (2 GiB)"},
      {"cut short", {false, std::nullopt, 5, 7}, "cannot read the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GivingHost host(c.giving);
    const HostInUse inUse(host);
    try {
      EXPECT_EQ(ReadMemberFile(path), content);
      EXPECT_FALSE(c.refusal);
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()), Quoted(path) + ": " + c.refusal.value_or("(read)"));
    }
  }
}

}  // namespace
}  // namespace pellorin::rpq
