// The kit walk over a kit of 10,000 small files against a plain loop of the same copies
// through CopyFileA: the walk's own cost (searches, attributes, classification, host calls)
// must stay below half the copies' cost. Prints the ratio walk / loop (target: at most 1.5).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/RecordingHost.h"
#include "patch/KitWalk.h"
#include "platform/CopyFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLooseFiles = 5000;
constexpr int kPlainFolders = 50;
constexpr int kFilesPerFolder = 100;

// The kit, the installation folder, and the copies the walk makes, in its order.
struct Fixture {
  std::string root;
  std::string kit;
  std::string game;
  std::vector<std::pair<std::string, std::string>> copies;

  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "pellorin-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    kit = root + "/kit/";
    game = root + "/game/";
    fs::create_directories(kit);
    fs::create_directories(game);
    const std::string content(200, 'x');
    char name[32];
    for (int i = 0; i < kLooseFiles; ++i) {
      std::snprintf(name, sizeof name, "file%05d.dat", i);
      Write(kit + name, content);
      copies.emplace_back(kit + name, game + name);
    }
    for (int f = 0; f < kPlainFolders; ++f) {
      std::snprintf(name, sizeof name, "folder%02d", f);
      std::string folder = name;
      fs::create_directories(kit + folder);
      fs::create_directories(game + folder);
      for (int i = 0; i < kFilesPerFolder; ++i) {
        std::snprintf(name, sizeof name, "part%03d.dat", i);
        Write(kit + folder + "/" + name, content);
        copies.emplace_back(kit + folder + "/" + name, game + folder + "/" + name);
      }
    }
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  static void Write(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
  }
};

Fixture* fixture = nullptr;
double walkSeconds = 0;
double loopSeconds = 0;

pellorin::RecordingHost Host(const Fixture& kit) {
  pellorin::RecordingHost host;
  host.kitDir = kit.kit;
  host.installDir = kit.game;
  return host;
}

void BM_KitWalk(benchmark::State& state) {
  pellorin::RecordingHost host = Host(*fixture);
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    pellorin::KitWalkReport report = pellorin::RunPatchKit(host);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!report.failedCopies.empty()) state.SkipWithError("a copy failed");
    host.events.clear();  // outside the timed part, so that it does not pile up over runs
  }
  walkSeconds = total / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fixture->copies.size()));
}

void BM_CopyLoop(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const auto& [source, destination] : fixture->copies)
      if (!pellorin::CopyFileA(source, destination, false)) state.SkipWithError("a copy failed");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  loopSeconds = total / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fixture->copies.size()));
}

// Every measured copy overwrites a file that the warm-up walk left.
BENCHMARK(BM_CopyLoop)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KitWalk)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Fixture kit;
  fixture = &kit;
  // One walk first, so that every measured copy replaces an existing file.
  pellorin::RecordingHost host = Host(kit);
  pellorin::RunPatchKit(host);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (walkSeconds > 0 && loopSeconds > 0)
    std::printf("kit walk / copy loop over %zu files: %.3f (target <= 1.5)\n", kit.copies.size(),
                walkSeconds / loopSeconds);
  return 0;
}
