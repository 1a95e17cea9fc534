#pragma once
// Writes files below one folder and nowhere else. No link can lead a write outside it: on
// Linux every part of a path is opened relative to the folder before it without following
// symbolic links; on Windows a part that is a link (a reparse point) is refused. Written by
// the host in use (platform/Host.h: Host::OpenOutputFolder).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Host.h"

namespace pellorin::rpq {

class OutputFolder {
public:
  // path "" is the current folder. Nothing is created yet: the folder (and its parents)
  // is made by the first write, so that a run that writes nothing leaves no empty folder.
  explicit OutputFolder(std::string path);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // A file as its file system tells it apart from every other (platform/Host.h).
  using FileKey = OutputFileKey;

  // Why the host would not write parts where they say, or nothing: on Windows a part that it
  // reads as something else (platform/WindowsName.h); nothing on Linux.
  static std::optional<std::string> NameProblem(const std::vector<std::string>& parts);

  // The file that lies at parts below the folder now (links not followed), or nothing: none
  // is there, or nothing was written yet.
  std::optional<FileKey> Existing(const std::vector<std::string>& parts) const;

  // Writes bytes to the file at parts below the folder, creating the folders on the way and
  // replacing a file that is there, and gives the written file's key. Throws Failure naming
  // the file (or the folder).
  FileKey WriteFile(const std::vector<std::string>& parts, std::span<const std::uint8_t> bytes);

  const std::string& Path() const { return path_; }

private:
  std::string path_;
  std::unique_ptr<HostOutputFolder> folder_;
};

}  // namespace pellorin::rpq
