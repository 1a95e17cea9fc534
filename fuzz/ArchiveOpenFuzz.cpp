// Arbitrary bytes as an archive file: Open accepts exactly the files that CheckArchive finds
// sound, and lookups and reads of an accepted one stay inside its tables and buffers.
#include <span>

#include "ArchiveFuzzSupport.h"
#include "archive/RPQVerify.h"

using namespace pellorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFile scratch("open");
  scratch.Write(data, size);

  RPQ rpq;
  const bool opened = rpq.Open(scratch.Path()) == RPQ_OK;
  const bool sound = CheckArchive(std::span(data, size)).empty();
  if (opened != sound) __builtin_trap();
  if (!opened) return 0;

  std::vector<std::uint8_t> buffer;
  std::int32_t result = 0;
  // The names of the list file, where it reads, and a few fixed ones.
  std::vector<std::string> names = {"a", "B.DAT", "x", "y", "m3", std::string(259, 'n'), std::string(300, 'n')};
  if (fuzz::ReadMember(rpq, "(listfile)", buffer, result) && result > 0) {
    std::string text(buffer.begin(), buffer.begin() + result);
    for (std::size_t start = 0; names.size() < 40 && start < text.size();) {
      const std::size_t end = text.find_first_of(std::string_view("\r\0", 2), start);
      names.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  for (const std::string& name : names) {
    fuzz::ReadMember(rpq, name, buffer, result);
    rpq.FindHashEntry(name);
  }
  std::uint32_t major = 0, minor = 0;
  rpq.GetVersion(major, minor);
  return 0;
}
