/*
 * Finds the host files that become archive members, names them and loads their bytes.
 * CollectMemberFiles looks at its starting path, walks it when it is a folder, passes each name
 * through MemberNameProblem and returns the list sorted. CheckDistinctMembers and FileSizes work
 * on such a list, and ReadMemberFile loads a single file when its bytes are wanted. Nothing is
 * kept between calls, so a file may change after it was listed or measured; ReadMemberFile
 * therefore asks for the length anew.
 */
#include "MemberFiles.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Errors.h"
#include "MemberPath.h"
#include "archive/RPQFormat.h"
#include "platform/AsciiCase.h"
#include "platform/Host.h"
#include "platform/PathLook.h"
#include "support/FileAccess.h"

namespace pellorin::rpq {

// Paths are joined and made relative as text (std::filesystem's lexical calls, which ask
// nothing of the disk); what lies there is asked of the host.
namespace fs = std::filesystem;

std::optional<std::string> MemberNameProblem(std::string_view name) {
  // The limit counts bytes of UTF-8, not characters; a name of exactly kMaxNameLength bytes
  // passes.
  if (name.size() > kMaxNameLength) return "the name is longer than " + std::to_string(kMaxNameLength) + " bytes";
  if (EqualNoCase(name, kListFileName)) return "the name is the list file's own";
  return std::nullopt;
}

std::filesystem::path EntryPath(const std::filesystem::path& folder, const std::string& name) {
  return folder / std::u8string(name.begin(), name.end());
}

namespace {

// Adds the regular files below folder (links to files count, links to folders are not
// entered); false, with the reason, when a folder cannot be read.
bool WalkFolder(const fs::path& folder, const std::function<void(const fs::path&)>& add, std::string& reason) {
  std::vector<std::string> names;
  if (!ReadFolderNames(folder.string(), names, reason)) return false;
  for (const std::string& name : names) {
    const fs::path path = EntryPath(folder, name);
    // The first look does not follow links, so a link to a folder is not taken for a Folder and a
    // cycle of links cannot make the walk recurse without end. The second look below follows the
    // link and admits it when a file lies behind it.
    const PathKind kind = LookAtPath(path.string(), Links::NotFollowed).kind;
    if (kind == PathKind::Folder) {
      if (!WalkFolder(path, add, reason)) return false;
    } else if (kind == PathKind::File || LookAtPath(path.string(), Links::Followed).kind == PathKind::File) {
      add(path);
    }
  }
  return true;
}

}  // namespace

std::vector<MemberFile> CollectMemberFiles(const std::string& root, const std::string& relative) {
  // An empty root is the current folder, whose paths are shown without a "./" nobody typed.
  const fs::path base = root.empty() ? fs::path(".") : fs::path(root);
  const fs::path start = relative.empty() ? base : fs::path(root) / relative;
  const std::string shown = start.string();
  std::vector<MemberFile> files;
  const auto add = [&](const fs::path& path) {
    // With root "changes", the file "changes/data/items.txt" becomes "data/items.txt" here and
    // then the member "data\items.txt".
    const std::string name = MemberNameOf(path.lexically_relative(base).generic_string());
    const std::string hostPath = root.empty() ? path.lexically_relative(base).string() : path.string();
    if (auto problem = MemberNameProblem(name)) throw Failure(hostPath, *problem);
    files.push_back({name, hostPath});
  };

  const PathLook there = LookAtPath(shown, Links::Followed);
  if (!SomethingThere(there)) throw Failure(shown, there.reason);
  if (there.kind == PathKind::File) {
    add(start);
  } else if (there.kind == PathKind::Folder) {
    if (std::string reason; !WalkFolder(start, add, reason)) throw Failure(shown, "cannot read the folder: " + reason);
  } else {
    throw Failure(shown, "neither a file nor a folder");
  }
  // Whole names are compared, which differs from the order of the walk: "a.txt" comes before
  // "a\b.txt", since "." is a lower byte than "\".
  std::sort(files.begin(), files.end(), [](const MemberFile& a, const MemberFile& b) { return a.name < b.name; });
  return files;
}

void CheckDistinctMembers(const std::vector<MemberFile>& files) {
  std::set<std::string> seen;
  for (const MemberFile& file : files) {
    // "Data\A.txt" and "data\a.TXT" both give the key "DATA\A.TXT"; the later file in the list is
    // the one the failure names.
    if (!seen.insert(AsciiUpperCase(file.name)).second) {
      throw Failure(file.hostPath, "names the same member as another file (member names ignore letter case)");
    }
  }
}

std::vector<std::uint8_t> ReadMemberFile(const std::string& hostPath) {
  const std::unique_ptr<HostFile> file = UsedHost().OpenHostFile(hostPath, FILE_MODE_READ_SHARED, 0);
  if (!file) throw Failure(hostPath, "cannot open the file");
  const std::optional<std::uint64_t> size = file->Length();
  if (!size) throw Failure(hostPath, "cannot read the file");
  // This bound also lets the remaining count fit the 32-bit cast in the loop below.
  if (*size > kMaxFilePosition) throw Failure(hostPath, "too large for an archive (2 GiB)");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
  // A read may give fewer bytes than asked for, so the loop goes on from where it stopped; an
  // empty file needs no read.
  for (std::size_t done = 0; done < bytes.size();) {
    const std::uint32_t read = file->Read(bytes.data() + done, static_cast<std::uint32_t>(bytes.size() - done));
    // A file cut short while it is read ends before its length.
    if (read == 0) throw Failure(hostPath, "cannot read the file");
    done += read;
  }
  return bytes;
}

std::vector<std::uint64_t> FileSizes(const std::vector<MemberFile>& files) {
  std::vector<std::uint64_t> sizes;
  sizes.reserve(files.size());
  for (const MemberFile& file : files) {
    const PathLook look = LookAtPath(file.hostPath, Links::Followed);
    // One size is pushed per file, even for a missing one, so both lists share their indexes.
    sizes.push_back(look.kind == PathKind::File ? look.length : 0);
  }
  return sizes;
}

}  // namespace pellorin::rpq
