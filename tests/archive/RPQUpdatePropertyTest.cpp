// Random archives, random offers, one commit: the result passes every invariant and holds,
// for every name offered, the data of the newest version offered.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <random>

#include "ArchiveTestUtil.h"
#include "archive/RPQ.h"
#include "archive/RPQVerify.h"

namespace pellorin {
namespace {

using namespace test;

// Each round builds a random archive and keeps beside it a model, a map from lowered name to the
// content and version the archive should hold. Every offer goes to the archive and is then judged
// against the model: a known name replaces only when newer, a new one is added while the ring has
// room. The list text is grown in step with the additions. After Commit, SetVersion and Close, the
// file is checked, opened again and compared with the model.
struct Version {
  std::uint32_t major, minor;
  bool operator<(const Version& o) const { return major != o.major ? major < o.major : minor < o.minor; }
};

struct Expected {
  Bytes content;
  Version version;
};

class Random {
public:
  // The fixed seed repeats the same draws on every run of a build, so a round named in a failure
  // can be run again. Adding or removing a draw changes all that follow it.
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // Gives 0 to n - 1; n must not be 0, as the remainder would be undefined.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(engine_() % n); }
  bool OneIn(std::uint32_t n) { return Below(n) == 0; }
  Bytes Content() {
    // One content in four has 0 to 3 bytes, so empty and tiny members turn up often; the others
    // have up to 699.
    Bytes bytes(Below(4) == 0 ? Below(4) : Below(700));
    const std::uint32_t alphabet = 2 + Below(30);
    for (auto& b : bytes) b = static_cast<std::uint8_t>('a' + Below(alphabet));
    return bytes;
  }
  // Names from a small pool, so that offers repeat names; letters in random case.
  std::string Name() {
    std::string name = "dir\\file" + std::to_string(Below(60)) + ".dat";
    for (char& c : name)
      if (OneIn(3)) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }

private:
  std::mt19937 engine_;
};

// Makes the model's key: names differing only in the case of A-Z are one member. Other bytes stay
// as they are, whatever the locale.
std::string Lower(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return name;
}

TEST(UpdateProperty, RandomOffersCommitToASoundArchiveWithTheNewestData) {
  Random random(20261221);
  TempDir dir;
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ArchivePlan plan;
    plan.hashTableSize = 8u << random.Below(4);
    // The ring may start at any index, so in some rounds its blocks run past the table's end and
    // go on at 0.
    plan.blockRingStart = random.Below(plan.hashTableSize);
    plan.versionMajor = 1;
    plan.listFileCompressed = !random.OneIn(3);
    std::map<std::string, Expected> model;
    const std::uint32_t initial = random.Below(plan.hashTableSize / 2);
    for (std::uint32_t i = 0; i < initial; ++i) {
      const std::string name = random.Name();
      // The plan must not hold one name twice, so a repeated draw is dropped and the archive may
      // start with fewer members than initial.
      if (model.count(Lower(name)) != 0) continue;
      const Version v{1, random.Below(5)};
      plan.members.push_back(Member(name, random.Content(), random.OneIn(2), v.major, v.minor));
      model[Lower(name)] = {plan.members.back().content, v};
    }
    std::string text = ListTextOf(plan.members);
    const std::string path = dir / "p.rpq";
    ASSERT_TRUE(Build(plan).WriteFile(path));

    RPQ rpq;
    ASSERT_EQ(rpq.Open(path), RPQ_OK);
    ASSERT_EQ(rpq.BeginUpdate(), static_cast<std::int32_t>(text.size()));
    const std::uint32_t offers = random.Below(40);
    for (std::uint32_t n = 0; n < offers; ++n) {
      const std::string name = random.Name();
      // Members start at 1.0 to 1.4, so an offer of 1.0 to 1.8, or now and then 2.x, can be older,
      // equal or newer.
      const Version v{random.OneIn(8) ? 2u : 1u, random.Below(9)};
      const Bytes content = random.Content();
      auto known = model.find(Lower(name));
      // Replacements are always stored compressed; new members either way.
      const bool compressed = known != model.end() || random.OneIn(2);
      const Bytes stored = compressed ? Compressed(content) : content;
      // Read before the offer, which may raise the count. One ring entry stays free: a table of 8
      // takes the list file and six members.
      const bool ringFull = rpq.Header()->blockCount == plan.hashTableSize - 1;
      const std::int32_t result =
          rpq.UpdateFile(name, stored.data(), static_cast<std::uint32_t>(stored.size()),
                         static_cast<std::uint32_t>(content.size()), compressed ? 1 : 0, v.major, v.minor);
      if (known != model.end()) {
        ASSERT_EQ(result, RPQ_OK) << name;
        // An equal version leaves the model alone: the data that came first stays.
        if (known->second.version < v) known->second = {content, v};
      } else if (ringFull) {
        ASSERT_EQ(result, RPQ_NO_ROOM) << name;
      } else {
        ASSERT_EQ(result, RPQ_OK) << name;
        model[Lower(name)] = {content, v};
        text.back() = '\r';
        text += Lower(name) + '\0';
      }
    }
    ASSERT_EQ(rpq.Commit(), RPQ_OK);
    ASSERT_EQ(rpq.SetVersion(1, 9), RPQ_OK);
    rpq.Close();

    const std::vector<std::string> problems = CheckArchiveFile(path, ArchiveUse::Updating);
    // The streamed part is evaluated only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
    ASSERT_EQ(rpq.Open(path), RPQ_OK);
    for (const auto& [name, expected] : model) {
      const RPQBlockEntry* block = rpq.FindBlock(name);
      ASSERT_NE(block, nullptr) << name;
      EXPECT_EQ(block->versionMajor, expected.version.major) << name;
      EXPECT_EQ(block->versionMinor, expected.version.minor) << name;
      Bytes out(block->IsCompressed() ? block->fileSize : block->storedSize);
      EXPECT_EQ(rpq.ReadFile(name, out.data()), static_cast<std::int32_t>(out.size())) << name;
      EXPECT_EQ(out, expected.content) << name;
    }
    Bytes list(rpq.FindBlock("(listfile)")->fileSize);
    EXPECT_EQ(rpq.ReadFile("(listfile)", list.data()), static_cast<std::int32_t>(text.size()));
    EXPECT_EQ(list, B(text));
    // One block for each name and one for the list file: replacements must not use up ring
    // entries.
    EXPECT_EQ(rpq.Header()->blockCount, model.size() + 1);
  }
}

}  // namespace
}  // namespace pellorin
