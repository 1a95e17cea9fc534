#pragma once
// A kit folder and a game folder for the kit walk tests, and the events they expect.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "archive/RPQ.h"
#include "common/RecordingHost.h"
#include "common/TempDir.h"
#include "platform/WinPath.h"

namespace pellorin::test {

// Opens the archive at path into rpq, as the next run would (a journal beside it recovered
// first), and gives its version pair's minor number; 0, and a failure, when it does not open.
inline std::uint32_t OpenedMinor(RPQ& rpq, const std::string& path) {
  if (rpq.Open(path) != RPQ_OK) {
    ADD_FAILURE() << path << " does not open";
    return 0;
  }
  std::uint32_t major = 0, minor = 0;
  rpq.GetVersion(major, minor);
  return minor;
}

class KitWalkTest : public ::testing::Test {
protected:
  TempDir dir;
  std::string kit = dir / "kit/";
  std::string game = dir / "game/";
  RecordingHost host;

  void SetUp() override {
    MakeDirs(kit);
    MakeDirs(game);
    host.kitDir = kit;
    host.installDir = game;
  }
  // The destination of a file of a plain folder, as the walk joins it: with the installation
  // text's own separator.
  std::string InGameFolder(const std::string& folder, const std::string& name) const {
    return game + folder + SeparatorOf(game) + name;
  }
  // The events of copying one file to destination.
  static std::vector<std::string> Copied(const std::string& destination) { return {"progress " + destination, "pump"}; }
  static std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
};

}  // namespace pellorin::test
