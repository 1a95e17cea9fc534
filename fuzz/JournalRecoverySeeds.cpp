// Seed inputs for JournalRecoveryFuzz: the journals of updates of its archive cut short at
// several points, as they lie on the disk, each beside the archive marked and unmarked.
#include <unistd.h>

#include <functional>

#include "JournalFuzzSupport.h"
#include "SeedFiles.h"

using namespace pellorin;

namespace {

// The journal as it stands after begin and step have run on the archive.
bool JournalAfter(const std::string& folder, const std::function<bool(RPQ&)>& step, std::vector<std::uint8_t>& journal) {
  const std::string path = folder + "/work.rpq";
  const std::vector<std::uint8_t> archive = fuzz::JournalFuzzArchive();
  if (!fuzz::WriteBytes(path, archive)) return false;
  RPQ rpq;
  if (rpq.Open(path) != RPQ_OK || rpq.BeginUpdate() < 0 || !step(rpq)) return false;
  journal = fuzz::ReadBytes(path + ".journal");
  rpq.Close();  // rolls the update back and takes the journal away
  return ::unlink(path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  const std::vector<std::uint8_t> data = fuzz::SeedBytes(700, 9);
  auto offer = [&](RPQ& rpq, const char* name, std::size_t size) {
    return rpq.UpdateFile(name, data.data(), static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size), 0, 9,
                          9) == RPQ_OK;
  };
  const std::vector<std::function<bool(RPQ&)>> steps = {
      [](RPQ&) { return true; },
      [&](RPQ& rpq) { return offer(rpq, "new.dat", 700) && offer(rpq, "m0", 4) && offer(rpq, "m5", 10); },
      [&](RPQ& rpq) { return offer(rpq, "m3", 8) && rpq.Commit() == RPQ_OK; },
  };
  int n = 0;
  for (const auto& step : steps) {
    std::vector<std::uint8_t> journal;
    if (!JournalAfter(folder, step, journal) || journal.empty()) return 1;
    for (const std::uint8_t marked : {0, 1}) {
      std::vector<std::uint8_t> input{marked};
      input.insert(input.end(), journal.begin(), journal.end());
      if (!fuzz::WriteBytes(folder + "/seed-" + std::to_string(n++) + ".journal", input)) return 1;
    }
  }
  return 0;
}
