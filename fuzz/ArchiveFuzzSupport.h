#pragma once
// What the archive fuzz targets share: a scratch file that each input is written to, reading
// members into buffers sized as their entries say, and the seed archives.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ArchiveBuilder.h"
#include "archive/RPQ.h"

namespace pellorin::fuzz {

// One file per process, in memory where the system offers it (every update write goes
// through to the disk), removed when the process ends.
class ScratchFile {
public:
  explicit ScratchFile(const char* tag) {
    const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path_ = std::string(folder) + "/pellorin-" + tag + "-" + std::to_string(::getpid()) + ".rpq";
  }
  ~ScratchFile() { ::unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& Path() const { return path_; }

  void Write(const std::uint8_t* data, std::size_t size) const {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t put = ::write(fd, data + done, size - done);
      if (put <= 0) std::abort();
      done += static_cast<std::size_t>(put);
    }
    ::close(fd);
  }

  std::vector<std::uint8_t> Read() const {
    std::vector<std::uint8_t> bytes;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    std::uint8_t chunk[65536];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    ::close(fd);
    return bytes;
  }

private:
  std::string path_;
};

// Members bigger than this are not read: the fuzzer's memory is limited, the archive's is not.
inline constexpr std::uint32_t kMaxReadSize = 16u << 20;

// Reads a member into a buffer of the size its entry asks for; false when it is not there or
// too big to try. Traps when ReadFile claims more bytes than the buffer holds.
inline bool ReadMember(RPQ& rpq, std::string_view name, std::vector<std::uint8_t>& out, std::int32_t& result) {
  const RPQBlockEntry* block = rpq.FindBlock(name);
  if (block == nullptr) return false;
  const std::uint32_t size = block->IsCompressed() ? block->fileSize : block->storedSize;
  if (size > kMaxReadSize) return false;
  out.assign(size + 1, 0);
  result = rpq.ReadFile(name, out.data());
  if (result > static_cast<std::int64_t>(size)) __builtin_trap();
  out.resize(size);
  return true;
}

inline std::vector<std::uint8_t> SeedBytes(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>("seed data, "[(i + seed) % 11] + (i / 97) % 3);
  return bytes;
}

// A handful of small archives: chains, a wrapped ring, stored and compressed members and list
// files, no list file at all.
inline std::vector<ArchivePlan> SeedPlans() {
  auto member = [](std::string name, std::size_t size, bool compressed, std::uint32_t minor) {
    ArchiveMember m;
    m.name = std::move(name);
    m.content = SeedBytes(size, minor);
    m.compressed = compressed;
    m.versionMajor = 1;
    m.versionMinor = minor;
    return m;
  };
  std::vector<ArchivePlan> plans(5);
  plans[0].hashTableSize = 8;
  plans[0].members = {member("a", 10, false, 1), member("b.dat", 40, true, 2)};
  plans[1].hashTableSize = 8;
  plans[1].blockRingStart = 6;
  plans[1].members = {member("x", 3, false, 1), member("y", 200, true, 1), member("z", 0, false, 1)};
  plans[1].listFileCompressed = false;
  plans[2].hashTableSize = 32;
  for (int i = 0; i < 12; ++i) plans[2].members.push_back(member("m" + std::to_string(i), 20 + 7 * i, i % 2 == 0, 3));
  plans[3].hashTableSize = 4;
  plans[3].listFile = false;
  plans[3].members = {member("a", 5, true, 0)};
  plans[4].hashTableSize = 16;
  plans[4].listText = std::string("a\rb.dat\0", 8);
  plans[4].members = {member("A", 300, true, 5), member("c", 1, false, 5)};
  return plans;
}

// Writes each seed archive into folder as seed-N.rpq.
inline int WriteSeeds(int argc, char** argv) {
  if (argc != 2) return 2;
  int n = 0;
  for (const ArchivePlan& plan : SeedPlans()) {
    const std::optional<ArchiveImage> image = BuildArchive(plan);
    if (!image || !image->WriteFile(std::string(argv[1]) + "/seed-" + std::to_string(n++) + ".rpq")) return 1;
  }
  return 0;
}

}  // namespace pellorin::fuzz
