// rpq create and pack on a pool of compressors: the same input gives the same bytes at any
// number of jobs, and create gives what the single-threaded builder gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "RunRpq.h"
#include "archive/ArchiveBuilder.h"
#include "support/Lzo.h"

namespace pellorin::test {
namespace {

// Members of mixed sizes and kinds (empty, runs, text, noise), more of them than jobs, so that
// workers finish out of order; two of noise are large enough to be compressed ahead of their
// turn.
std::map<std::string, Bytes> MixedMembers() {
  std::mt19937 random(11);
  std::map<std::string, Bytes> members;
  for (int i = 0; i < 40; ++i) {
    const std::size_t size = i == 24 || i == 33 ? (1u << 20) + 4321u * i : (i * 7919) % 150000;
    Bytes bytes(size);
    for (std::size_t b = 0; b < size; ++b)
      bytes[b] = static_cast<std::uint8_t>(i % 3 == 0 ? random() : i % 3 == 1 ? 'a' + (b / 97) % 5 : b % 251);
    members["m" + std::to_string(100 + i) + ".dat"] = bytes;
  }
  return members;
}

std::map<std::string, Bytes> FolderBytes(const std::string& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

TEST(RpqJobs, CreateWritesTheBuildersBytesAtOneTwoAndEightJobs) {
  TempDir dir;
  ArchivePlan plan;
  plan.hashTableSize = 256;
  for (const auto& [name, bytes] : MixedMembers()) {
    WriteFile(dir / ("src/" + name), bytes);
    TLzo lzo;
    lzo.Compress(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    ArchiveMember member;
    member.name = name;
    member.content = bytes;
    member.compressed = lzo.CompressedSize() < bytes.size();
    plan.members.push_back(member);
  }
  const Bytes expected = BuildArchive(plan)->Bytes();
  for (const char* jobs : {"1", "2", "8"}) {
    const std::string archive = dir / (std::string("out") + jobs + ".rpq");
    const RpqResult created = RunRpq({"create", archive, "-C", dir / "src", "--jobs", jobs, "."});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(ReadFile(archive), expected) << jobs << " jobs";
  }
}

TEST(RpqJobs, PackWritesTheSamePackageAtOneTwoAndEightJobs) {
  TempDir dir;
  int step = 0;
  for (const auto& [name, bytes] : MixedMembers())
    WriteFile(dir / ("step" + std::to_string(1 + step++ % 2) + "/" + name), bytes);
  std::map<std::string, Bytes> first;
  for (const char* jobs : {"1", "2", "8"}) {
    const std::string out = dir / (std::string("out") + jobs + "/itemspatch");
    const RpqResult packed = RunRpq({"pack", out, "--target", "items.rpq", "--version", "1.2", "--step",
                                     "1=" + (dir / "step1"), "--step", "2=" + (dir / "step2"), "--jobs", jobs});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    if (first.empty()) first = FolderBytes(out);
    else EXPECT_EQ(FolderBytes(out), first) << jobs << " jobs";
  }
  EXPECT_EQ(first.size(), 3u) << "the index and two data files";
}

}  // namespace
}  // namespace pellorin::test
