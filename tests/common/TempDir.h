#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes; and small helpers to put files there and read them back.
#include <cstdint>
#include <string>
#include <vector>

namespace pellorin::test {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const;

private:
  std::string path_;
};

// Writes the bytes to the file, creating the folders on the way.
void WriteFile(const std::string& path, const Bytes& bytes);
void WriteFile(const std::string& path, const std::string& text);
Bytes ReadFile(const std::string& path);
std::string ReadText(const std::string& path);
bool FileExists(const std::string& path);
void MakeDirs(const std::string& path);
// The names in the folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

}  // namespace pellorin::test
