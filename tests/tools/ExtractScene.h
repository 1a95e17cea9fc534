#pragma once
// An archive whose members are named as given, each holding "from " and its name, for the
// tests of rpq extract; and the tree of what lands on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "RunRpq.h"
#include "archive/ArchiveBuilder.h"

namespace pellorin::test {

inline void BuildNamedArchive(const std::string& path, const std::vector<std::string>& names) {
  ArchivePlan plan;
  plan.hashTableSize = 32;
  for (const std::string& name : names) {
    ArchiveMember member;
    member.name = name;
    member.content = Text("from " + name);
    member.compressed = true;
    plan.members.push_back(member);
  }
  ASSERT_TRUE(BuildArchive(plan)->WriteFile(path));
}

// Every file and folder below root, as paths relative to it with "/" between parts.
inline std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    found.insert(entry.path().lexically_relative(root).generic_string());
  return found;
}

struct Refused {
  std::string name;
  const char* reason;
};

// Each refused name is reported with its reason.
inline void ExpectRefused(const RpqResult& result, const std::vector<Refused>& refused) {
  for (const Refused& r : refused) {
    EXPECT_NE(result.err.find("member \"" + r.name + "\" not extracted: " + r.reason), std::string::npos)
        << r.name << "\n"
        << result.err;
  }
}

// An archive at path of the kept names and the refused ones, extracted by name into out.
inline RpqResult ExtractNamed(const std::string& path, std::vector<std::string> names,
                              const std::vector<Refused>& refused, const std::string& out) {
  for (const Refused& r : refused) names.push_back(r.name);
  BuildNamedArchive(path, names);
  std::vector<std::string> args{"extract", path, "-C", out};
  args.insert(args.end(), names.begin(), names.end());
  return RunRpq(args);
}

}  // namespace pellorin::test
