#pragma once
// A kit with one patch folder and an installation, for the patch application tests; and
// the events and members they expect.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/ArchiveBuilder.h"
#include "archive/RPQ.h"
#include "common/Compressed.h"
#include "common/RecordingHost.h"
#include "common/TempDir.h"
#include "patch/ApplyPatch.h"
#include "patch/Messages.h"
#include "patch/PackageWriter.h"

namespace pellorin::test {

inline std::string Message(std::string_view text) {
  return "message " + std::string(messages::kNoticeCaption) + " " + std::string(text) + " " + std::to_string(MB_OK);
}

// A member as the package carries it: compressed items are stored as LZO1X streams.
struct Item {
  std::string name;
  std::string text;
  std::uint32_t major = 1;
  std::uint32_t minor = 0;
  bool compressed = true;

  Bytes Stored() const {
    const Bytes plain(text.begin(), text.end());
    return compressed ? Compressed(plain) : plain;
  }
  std::uint32_t Flags() const { return compressed ? 1u : 0u; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(text.size()); }
};

inline ArchiveMember Member(const std::string& name, const std::string& text, std::uint32_t major, std::uint32_t minor) {
  ArchiveMember member;
  member.name = name;
  member.content = Bytes(text.begin(), text.end());
  member.compressed = true;
  member.versionMajor = major;
  member.versionMinor = minor;
  return member;
}

// A kit with one patch folder "itemspatch" and an installation folder, in a fresh folder.
class Scene {
public:
  Scene() {
    host.kitDir = dir / "kit" + "/";
    host.installDir = dir / "install" + "/";
    MakeDirs(patchDir());
    MakeDirs(dir / "install/sollowen/data");
  }

  std::string patchDir() const { return dir / "kit/itemspatch" + "/"; }
  std::string archivePath() const { return dir / "install/sollowen/data/items.rpq"; }
  // The archive path as the application builds and shows it.
  std::string shownArchivePath() const { return host.installDir + "sollowen/data/items.rpq"; }

  void WriteArchive(const ArchivePlan& plan) {
    std::string error;
    const auto image = BuildArchive(plan, &error);
    ASSERT_TRUE(image) << error;
    ASSERT_TRUE(image->WriteFile(archivePath()));
  }
  void WriteArchive(std::uint32_t major, std::uint32_t minor, std::vector<ArchiveMember> members = {},
                    std::uint32_t hashTableSize = 64) {
    ArchivePlan plan;
    plan.members = std::move(members);
    plan.versionMajor = major;
    plan.versionMinor = minor;
    plan.hashTableSize = hashTableSize;
    WriteArchive(plan);
  }

  void WritePackage(std::uint32_t major, std::uint32_t minor, const std::vector<Item>& items,
                    std::string_view indexName = "items.rpq") {
    std::vector<Bytes> stored;
    for (const Item& item : items) stored.push_back(item.Stored());
    std::vector<PackageEntry> entries;
    for (std::size_t i = 0; i < items.size(); ++i) {
      entries.push_back({items[i].name, stored[i], items[i].Flags(), items[i].Size(), items[i].major, items[i].minor});
    }
    WritePatchPackage(patchDir(), indexName, major, minor, entries);
  }

  Bytes ArchiveBytes() const { return ReadFile(archivePath()); }

  std::pair<std::uint32_t, std::uint32_t> ArchiveVersion() const {
    RPQ archive;
    EXPECT_EQ(archive.Open(archivePath()), RPQ_OK);
    std::uint32_t major = 0, minor = 0;
    archive.GetVersion(major, minor);
    return {major, minor};
  }

  void Apply() { ApplyArchivePatch(host, "itemspatch"); }

  // The message that refuses this scene's package as damaged, naming the file at fault.
  std::string DamagedMessage(std::string_view file) const {
    return Message(messages::PackageDamaged(host.kitDir + "itemspatch", file));
  }

  TempDir dir;
  RecordingHost host;
};

}  // namespace pellorin::test
