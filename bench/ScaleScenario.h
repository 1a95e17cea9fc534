#pragma once
// The realistic scale of an installation, made by the project's own builders: an archive's
// worth of member files of mixed sizes (many small ones, a long tail, a few of 4 MiB), two in
// three of them compressible text and the rest noise, and a kit of three steps that replaces
// and adds members. The full size is about 1 GB in 60,000 members with 10,000 replaced and
// 10,000 added (--full); the default is a twentieth of it, so that a run stays short.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellorin::bench {

struct ScaleSize {
  std::uint32_t members;   // in the archive
  std::uint32_t replaced;  // by the kit, over its three steps
  std::uint32_t added;     // by the kit, over its three steps
};

inline constexpr ScaleSize kFullScale{60000, 10000, 10000};
inline constexpr ScaleSize kSmallScale{3000, 500, 500};
inline constexpr std::uint32_t kKitSteps = 3;

// --full picks the full size; the flag is taken out of the arguments.
inline bool TakeFullFlag(int& argc, char** argv) {
  bool full = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--full") == 0) full = true;
    else argv[kept++] = argv[i];
  }
  argc = kept;
  return full;
}

// Member i's size: log-uniform from 256 bytes to 64 KiB (a mean near 12 KiB), every 1,000th
// 4 MiB.
inline std::size_t MemberSize(std::uint32_t i) {
  if (i % 1000 == 999) return 4u << 20;
  std::mt19937 random(i * 2654435761u + 1);
  const double exponent = std::uniform_real_distribution<double>(8.0, 16.0)(random);
  return static_cast<std::size_t>(std::exp2(exponent));
}

// Member i's bytes in a generation (a kit's replacement is generation 1), size bytes of them
// (by default its MemberSize): text of words from a small vocabulary, or noise for one member
// in three.
inline std::vector<std::uint8_t> MemberContent(std::uint32_t i, std::uint32_t generation, std::size_t size) {
  static const char* const kWords[] = {"sword ", "shield ", "potion ", "of ",       "the ", "ancient ",
                                       "quest=", "1;",      "npc_",    "dialogue ", "\r\n", "item ",
                                       "level ", "42 ",     "gold ",   "map "};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size + 16);
  std::mt19937_64 random(std::uint64_t{i} * 1000003u + generation);
  if (i % 3 == 2) {
    while (bytes.size() < size) {
      const std::uint64_t word = random();
      for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
    }
  } else {
    while (bytes.size() < size) {
      const char* word = kWords[random() % 16];
      bytes.insert(bytes.end(), word, word + std::strlen(word));
    }
  }
  bytes.resize(size);
  return bytes;
}
inline std::vector<std::uint8_t> MemberContent(std::uint32_t i, std::uint32_t generation) {
  return MemberContent(i, generation, MemberSize(i));
}

// "data/d07/m000123.dat": member i's path below a member folder, 100 folders, the large
// members spread over them (the member order is the names' order).
inline std::string MemberPath(std::uint32_t i) {
  char path[48];
  std::snprintf(path, sizeof path, "data/d%02u/m%06u.dat", ((i * 2654435761u) >> 16) % 100, i);
  return path;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The archive's member files below root; returns their bytes together.
inline std::uint64_t WriteArchiveTree(const std::string& root, const ScaleSize& size) {
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < size.members; ++i) {
    const std::vector<std::uint8_t> bytes = MemberContent(i, 0);
    WriteBytes(root + "/" + MemberPath(i), bytes);
    total += bytes.size();
  }
  return total;
}

// The kit's step folders root/step1 ... root/step3: each replaces a third of the replaced
// members (spread over the archive) and adds a third of the new ones. Returns their bytes.
inline std::uint64_t WriteKitSteps(const std::string& root, const ScaleSize& size) {
  std::uint64_t total = 0;
  const std::uint32_t stride = size.members / size.replaced;
  for (std::uint32_t k = 0; k < size.replaced + size.added; ++k) {
    const bool replacing = k < size.replaced;
    const std::uint32_t member = replacing ? k * stride : size.members + (k - size.replaced);
    const std::uint32_t step = 1 + k % kKitSteps;
    const std::vector<std::uint8_t> bytes = MemberContent(member, 1);
    WriteBytes(root + "/step" + std::to_string(step) + "/" + MemberPath(member), bytes);
    total += bytes.size();
  }
  return total;
}

}  // namespace pellorin::bench
