#pragma once
// Writes files below one folder and nowhere else. Every part of a path is opened relative
// to the folder before it without following symbolic links, so neither a member name nor a
// link already lying in the folder can lead a write outside it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"

namespace pellorin::rpq {

class OutputFolder {
public:
  // path "" is the current folder. Nothing is created yet: the folder (and its parents)
  // is made by the first write, so that a run that writes nothing leaves no empty folder.
  explicit OutputFolder(std::string path);

  // Writes bytes to the file at parts below the folder, creating the folders on the way and
  // replacing a file that is there. Throws Failure naming the file (or the folder).
  void WriteFile(const std::vector<std::string>& parts, std::span<const std::uint8_t> bytes);

  const std::string& Path() const { return path_; }

private:
  void Open();

  std::string path_;
  UniqueFd fd_;
};

}  // namespace pellorin::rpq
