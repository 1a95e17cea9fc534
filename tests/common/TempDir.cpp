/*
 * Gives a test a folder of its own and the helpers to fill and inspect it. The constructor claims
 * a random name by creating the folder, and the destructor takes the tree away again, ignoring
 * errors. The helpers work on whole paths, such as operator/ builds, and reading or writing throws
 * when the stream has failed.
 */
#include "common/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pellorin::test {

TempDir::TempDir() {
  // A random name made anew until one is free: create_directory reports a name that exists.
  std::random_device seed;
  std::mt19937_64 random(seed());
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 64; ++attempt) {
    char name[32];
    // The shift leaves 48 bits, at most 12 hex digits: with the 14-character prefix and the
    // closing zero that is 27 of the 32 bytes.
    std::snprintf(name, sizeof name, "pellorin-test-%012llx", static_cast<unsigned long long>(random() >> 16));
    std::error_code error;
    // False without an error means the folder is already there, so the loop draws another name; a
    // real error ends it at once.
    if (fs::create_directory(base / name, error)) {
      path_ = (base / name).string();
      return;
    }
    if (error) throw std::runtime_error("cannot make a temporary folder: " + error.message());
  }
  throw std::runtime_error("cannot make a temporary folder: every name tried is taken");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Restore write permission that a test took away, so that everything can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string TempDir::operator/(const std::string& relative) const { return path_ + "/" + relative; }

void MakeDirs(const std::string& path) { fs::create_directories(path); }

void WriteFile(const std::string& path, const Bytes& bytes) {
  fs::path p(path);
  // A bare file name has an empty parent path, which names no folder to create.
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Catches a failed open too, since the stream stays failed through write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::string& text) { WriteFile(path, Bytes(text.begin(), text.end())); }

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

bool FileExists(const std::string& path) { return fs::exists(path); }

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // directory_iterator promises no order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pellorin::test
