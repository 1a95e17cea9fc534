// Arbitrary bytes as the rollback journal beside a sound archive, as a power cut may leave
// it or anything else may have put there; the first byte of the input says whether the
// archive carries the mark of the journal that the rest would be (odd: it does), as an
// update cut short leaves it. Open stays inside its buffers, takes the journal away whatever
// it held, never writes an archive that the journal did not mark (it comes out byte for byte
// as it was), never leaves the archive longer than it was (a rollback only cuts it back),
// and accepts the archive afterwards exactly when CheckArchive finds it sound.
#include <fcntl.h>
#include <unistd.h>

#include "JournalFuzzSupport.h"
#include "archive/JournalFormat.h"
#include "archive/LittleEndian.h"
#include "archive/RPQVerify.h"

using namespace pellorin;

namespace {

// The archive, marked as by the journal that bytes would be when asked: the mark's tag is the
// head's check, wherever the bytes hold it.
std::vector<std::uint8_t> ArchiveBeside(bool marked, std::span<const std::uint8_t> journal) {
  std::vector<std::uint8_t> archive = fuzz::JournalFuzzArchive();
  if (!marked) return archive;
  StoreLE32(archive, 0, kArchiveMarkMagic);
  StoreLE32(archive, 4, journal.size() >= kJournalHeadSize ? LoadLE32(journal, kJournalHeadSize - 4) : 0);
  return archive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFile scratch("journal");
  static const std::string journal = scratch.Path() + ".journal";
  if (size == 0) return 0;
  const bool marked = (data[0] & 1) != 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const std::vector<std::uint8_t> archive = ArchiveBeside(marked, bytes);
  scratch.Write(archive.data(), archive.size());
  const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) std::abort();
    done += static_cast<std::size_t>(put);
  }
  ::close(fd);

  RPQ rpq;
  const bool opened = rpq.Open(scratch.Path()) == RPQ_OK;
  rpq.Close();
  if (::access(journal.c_str(), F_OK) == 0) __builtin_trap();
  const std::vector<std::uint8_t> after = scratch.Read();
  if (!marked && after != archive) __builtin_trap();
  if (after.size() > archive.size()) __builtin_trap();
  if (opened != CheckArchive(after).empty()) __builtin_trap();
  // A journal set aside stays beside the archive for good; the next input starts without it,
  // as the names for set-aside journals beside one archive are not endless.
  for (unsigned number = 1; ::unlink(SetAsideJournalPath(journal, number).c_str()) == 0; ++number) {
  }
  return 0;
}
