#pragma once
// Host files that become archive members: found below a folder, named by their path
// relative to it with "\" between the parts, read whole.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellorin::rpq {

struct MemberFile {
  std::string name;      // "data\items.txt"
  std::string hostPath;  // where the file is read from
};

// The entry name (UTF-8, as ReadFolderNames gives it) in folder, joined as std::filesystem
// joins paths. The name is taken as UTF-8 on every host: on Windows std::filesystem would read
// a plain string's bytes one character each.
std::filesystem::path EntryPath(const std::filesystem::path& folder, const std::string& name);

// Why name cannot be a member of an archive or a package, or nullopt: longer than the
// archive's names, or the list file's own name.
std::optional<std::string> MemberNameProblem(std::string_view name);

// The regular files below root (symbolic links to files count; links to folders are not
// entered), in byte order of their member names. relative names a file or a folder below
// root, "" for root itself; an empty root is the current folder. Throws Failure when a folder cannot be read or a name cannot
// be a member.
std::vector<MemberFile> CollectMemberFiles(const std::string& root, const std::string& relative = "");

// Throws Failure when two files name one member: names that differ only in ASCII letter
// case are the same member.
void CheckDistinctMembers(const std::vector<MemberFile>& files);

// The files' sizes as they are now, in their order (a file that cannot be looked at counts 0).
std::vector<std::uint64_t> FileSizes(const std::vector<MemberFile>& files);

// The whole file; throws Failure. Files of 2 GiB or more are refused, since no archive can
// hold them.
std::vector<std::uint8_t> ReadMemberFile(const std::string& hostPath);

}  // namespace pellorin::rpq
