/*
 * Turns files on the host into named member candidates and reads their bytes. CollectMemberFiles
 * walks a folder, names each file by its path below the root and sorts the result;
 * CheckDistinctMembers then looks for names that would collide in an archive. FileSizes gives
 * quick sizes for planning, while ReadMemberFile is the strict step that fails when a file cannot
 * be read.
 */
#include "MemberFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "Errors.h"
#include "MemberPath.h"
#include "archive/RPQFormat.h"
#include "platform/AsciiCase.h"
#include "support/FileAccess.h"

namespace pellorin::rpq {

namespace fs = std::filesystem;

// A name of exactly kMaxNameLength bytes passes. The list file's name is refused in any letter
// case.
std::optional<std::string> MemberNameProblem(std::string_view name) {
  if (name.size() > kMaxNameLength) return "the name is longer than " + std::to_string(kMaxNameLength) + " bytes";
  if (EqualNoCase(name, kListFileName)) return "the name is the list file's own";
  return std::nullopt;
}

std::vector<MemberFile> CollectMemberFiles(const std::string& root, const std::string& relative) {
  // An empty root is the current folder, whose paths are shown without a "./" nobody typed.
  const fs::path base = root.empty() ? fs::path(".") : fs::path(root);
  const fs::path start = relative.empty() ? base : fs::path(root) / relative;
  const std::string shown = start.string();
  std::vector<MemberFile> files;
  const auto add = [&](const fs::path& path) {
    // Relative to base and not to start: with relative "data", the file items.txt there is still
    // named "data\items.txt". The first name that cannot be a member ends the whole collection.
    const std::string name = MemberNameOf(path.lexically_relative(base).generic_string());
    const std::string hostPath = root.empty() ? path.lexically_relative(base).string() : path.string();
    if (auto problem = MemberNameProblem(name)) throw Failure(hostPath, *problem);
    files.push_back({name, hostPath});
  };

  std::error_code error;
  const fs::file_status status = fs::status(start, error);
  if (error) throw Failure(shown, error.message());
  if (fs::is_regular_file(status)) {
    add(start);
  } else if (fs::is_directory(status)) {
    fs::recursive_directory_iterator walk(start, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
      if (walk->is_regular_file(error)) add(walk->path());
    }
    if (error) throw Failure(shown, "cannot read the folder: " + error.message());
  } else {
    throw Failure(shown, "neither a file nor a folder");
  }
  // A folder walk has no fixed order, so sorting gives the same list on each run. Bytes are
  // compared, so "B.txt" comes before "a.txt".
  std::sort(files.begin(), files.end(), [](const MemberFile& a, const MemberFile& b) { return a.name < b.name; });
  return files;
}

void CheckDistinctMembers(const std::vector<MemberFile>& files) {
  std::set<std::string> seen;
  for (const MemberFile& file : files) {
    // On a host that tells letter cases apart, "A.txt" and "a.txt" can lie side by side; both
    // become "A.TXT" here, and the later one is named in the message.
    if (!seen.insert(AsciiUpperCase(file.name)).second) {
      throw Failure(file.hostPath, "names the same member as another file (member names ignore letter case)");
    }
  }
}

std::vector<std::uint8_t> ReadMemberFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary | std::ios::ate);
  if (!in) throw Failure(hostPath, "cannot open the file");
  // The file was opened at its end, so the position is its size. It is checked before the buffer
  // is allocated.
  const std::streamoff size = in.tellg();
  if (size < 0) throw Failure(hostPath, "cannot read the file");
  if (static_cast<std::uint64_t>(size) > kMaxFilePosition) throw Failure(hostPath, "too large for an archive (2 GiB)");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  // A file that became shorter since its size was taken ends the read early and is refused here,
  // not returned padded with zeros.
  if (!in) throw Failure(hostPath, "cannot read the file");
  return bytes;
}

std::vector<std::uint64_t> FileSizes(const std::vector<MemberFile>& files) {
  std::vector<std::uint64_t> sizes;
  sizes.reserve(files.size());
  for (const MemberFile& file : files) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file.hostPath, error);
    // The 0 keeps one size per file, so that callers can match sizes to files by index.
    sizes.push_back(error ? 0 : size);
  }
  return sizes;
}

}  // namespace pellorin::rpq
