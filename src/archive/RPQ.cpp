#include "archive/RPQ.h"

#include <algorithm>
#include <limits>
#include <new>

#include "archive/HashChains.h"
#include "archive/JournalFormat.h"
#include "archive/JournalRecovery.h"
#include "archive/MemberName.h"
#include "archive/RPQImpl.h"
#include "archive/RPQVerify.h"
#include "archive/ReadAt.h"
#include "support/FileLifecycle.h"
#include "support/UniqueFile.h"

namespace pellorin {
namespace {

// Reads the head and both tables of an open file, refusing anything that breaks the
// invariants before it is used; problems says which.
std::optional<LoadedArchive> LoadTables(FileHandle handle, std::vector<std::string>& problems) {
  problems.clear();
  const std::uint32_t length = FileLength(handle);
  if (length == INVALID_SET_FILE_POINTER) return std::nullopt;
  return LoadArchive(
      length, [&](std::uint32_t position, std::span<std::uint8_t> bytes) { return ReadAt(handle, position, bytes); },
      problems);
}

// Takes a Reading hold with no journal beside the archive, rolling back first, under an
// Updating hold, the update that a journal there was cut short in. RPQ_OK with the hold
// taken; else none: RPQ_IN_USE while an update holds the archive (or began between the two
// holds), RPQ_OPEN_FAILED when the journal cannot be applied.
std::int32_t HoldForLoading(FileHandle handle, const std::string& journalPath) {
  if (!FileTakeHold(handle, Hold::Reading)) return RPQ_IN_USE;
  if (!JournalLiesAt(journalPath)) return RPQ_OK;
  // A handle has one hold at a time (Windows converts none): each goes before the next.
  FileReleaseHold(handle);
  if (!FileTakeUpdatingHold(handle)) return RPQ_IN_USE;
  const Recovery recovered = RecoverArchive(handle, journalPath);
  FileReleaseHold(handle);
  if (recovered == Recovery::Failed) return RPQ_OPEN_FAILED;
  if (FileTakeHold(handle, Hold::Reading)) {
    if (!JournalLiesAt(journalPath)) return RPQ_OK;
    FileReleaseHold(handle);
  }
  return RPQ_IN_USE;
}

// Whether the holds that stand in the way of an Updating hold are Reading holds only.
bool OnlyReadersHold(FileHandle handle) { return FileTakeHold(handle, Hold::Reading) && FileReleaseHold(handle); }

}  // namespace

RPQ::Impl::Impl() { BuildCryptTable(cryptTable); }

std::int32_t RPQ::Impl::Open(std::string_view path, ReadHold hold) {
  Close();
  openProblems.clear();
  openFailure.reset();
  archivePath.fill('\0');
  path = UpToNul(path);
  if (path.size() > kMaxNameLength) return RPQ_OPEN_FAILED;
  std::copy(path.begin(), path.end(), archivePath.begin());

  UniqueFile file(FileOpenRW(archivePath.data(), FILE_MODE_READ_WRITE_SHARED, FILE_ATTRIBUTE_NORMAL));
  if (!file.Valid()) {
    openFailure = FileOpenFailure();
    return RPQ_OPEN_FAILED;
  }
  const FileHandle handle = file.Get();
  // Loaded under a hold that other Opens share, so that no update under way elsewhere is
  // read half written; an update cut short is undone before anything is read.
  journalPath = JournalPathFor(archivePath.data());
  if (const std::int32_t held = HoldForLoading(handle, journalPath); held != RPQ_OK) return held;
  std::optional<LoadedArchive> loaded = LoadTables(handle, openProblems);
  readingHeld = loaded && hold == ReadHold::UntilClose;
  if (!readingHeld) FileReleaseHold(handle);
  if (!loaded) return RPQ_OPEN_FAILED;
  fileHandle = std::move(file);
  header = loaded->header;
  hashTable = std::move(loaded->hashTable);
  blockTable = std::move(loaded->blockRing);
  slotCount = header.hashTableSize;
  slotMask = slotCount - 1;
  firstFreeSlot = FirstFreeSlot(hashTable);
  state = RPQState::Open;
  return RPQ_OK;
}

void RPQ::Impl::Close() {
  if (state == RPQState::Committed) KeepCommitted();
  else if (state == RPQState::Updating) journal.RollBack();
  EndUpdate();
  hashTable = {};
  blockTable = {};
  slotCount = 0;
  slotMask = 0;
  if (readingHeld) FileReleaseHold(fileHandle.Get());
  readingHeld = false;
  fileHandle.Close();
  header = RPQHeader();
  firstFreeSlot = 0;
  state = RPQState::Closed;
}

std::int32_t RPQ::Impl::HoldUnchanged() {
  if (readingHeld) FileReleaseHold(fileHandle.Get());
  readingHeld = false;
  if (!FileTakeUpdatingHold(fileHandle.Get())) return OnlyReadersHold(fileHandle.Get()) ? RPQ_BEING_READ : RPQ_IN_USE;
  std::vector<std::string> problems;
  const std::optional<LoadedArchive> now = LoadTables(fileHandle.Get(), problems);
  if (now && now->header == header && now->hashTable == hashTable && now->blockRing == blockTable &&
      !JournalLiesAt(journalPath))
    return RPQ_OK;
  FileReleaseHold(fileHandle.Get());
  return RPQ_IN_USE;
}

void RPQ::Impl::FailWrites() {
  state = RPQState::Failed;
  EndUpdate();
  const bool rolledBack = journal.RollBack();
  FileReleaseHold(fileHandle.Get());
  if (!rolledBack) return;
  // The file is as it was at the start; so are the tables now. They are copied into place,
  // so that the entries lookups have handed out stay valid.
  std::vector<std::string> problems;
  std::optional<LoadedArchive> loaded = LoadTables(fileHandle.Get(), problems);
  if (!loaded || loaded->header.hashTableSize != slotCount) return;
  header = loaded->header;
  std::copy(loaded->hashTable.begin(), loaded->hashTable.end(), hashTable.begin());
  std::copy(loaded->blockRing.begin(), loaded->blockRing.end(), blockTable.begin());
  firstFreeSlot = FirstFreeSlot(hashTable);
}

RPQHashEntry* RPQ::Impl::FindHashEntry(std::string_view name) {
  if (!IsOpen() || !FitsNameBuffer(name)) return nullptr;
  std::int32_t slot = FindSlot(hashTable, HashNameAll(cryptTable, name));
  return slot < 0 ? nullptr : &hashTable[static_cast<std::size_t>(slot)];
}

RPQBlockEntry* RPQ::Impl::FindBlock(std::string_view name) {
  RPQHashEntry* entry = FindHashEntry(name);
  if (entry == nullptr || entry->blockIndex < 0 || static_cast<std::uint32_t>(entry->blockIndex) >= slotCount)
    return nullptr;
  return &blockTable[static_cast<std::size_t>(entry->blockIndex)];
}

std::int32_t RPQ::Impl::ReadFile(std::string_view name, std::uint8_t* destination) {
  const RPQBlockEntry* block = FindBlock(name);
  if (block == nullptr || destination == nullptr) return 0;
  if (!block->IsCompressed()) {
    if (!ReadStored(*block, destination)) return RPQ_READ_FAILED;
    return static_cast<std::int32_t>(block->storedSize);
  }
  if (block->fileSize > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return RPQ_TOO_LARGE;
  std::unique_ptr<std::uint8_t[]> stored(new (std::nothrow) std::uint8_t[std::size_t{block->storedSize} + 4]);
  if (stored == nullptr) return RPQ_NO_MEMORY;
  if (!ReadAt(fileHandle.Get(), block->fileOffset, {stored.get(), block->storedSize})) return RPQ_READ_FAILED;
  if (!compressor.Decompress(stored.get(), block->storedSize, destination, block->fileSize) ||
      compressor.PlainSize() != block->fileSize)
    return RPQ_READ_FAILED;
  return static_cast<std::int32_t>(block->fileSize);
}

bool RPQ::Impl::ReadStored(const RPQBlockEntry& block, std::uint8_t* destination) {
  return IsOpen() && ReadAt(fileHandle.Get(), block.fileOffset, {destination, block.storedSize});
}

// The operations pass to the object's state.
RPQ::RPQ() : impl(std::make_unique<Impl>()) {}

RPQ::~RPQ() { impl->Close(); }

std::int32_t RPQ::Open(std::string_view path, ReadHold hold) { return impl->Open(path, hold); }

const std::vector<std::string>& RPQ::OpenProblems() const { return impl->openProblems; }
const std::optional<HostFailure>& RPQ::OpenFailure() const { return impl->openFailure; }

void RPQ::Close() { impl->Close(); }

void RPQ::GetVersion(std::uint32_t& major, std::uint32_t& minor) const {
  if (!impl->IsOpen()) return;
  major = impl->header.versionMajor;
  minor = impl->header.versionMinor;
}

RPQHashEntry* RPQ::FindHashEntry(std::string_view name) { return impl->FindHashEntry(name); }

RPQBlockEntry* RPQ::FindBlock(std::string_view name) { return impl->FindBlock(name); }

std::int32_t RPQ::ReadFile(std::string_view name, std::uint8_t* destination) {
  return impl->ReadFile(name, destination);
}

bool RPQ::ReadStored(const RPQBlockEntry& block, std::uint8_t* destination) {
  return impl->ReadStored(block, destination);
}

std::uint32_t RPQ::HashName(std::string_view name, std::uint32_t kind) const {
  return pellorin::HashName(impl->cryptTable, name, kind);
}

std::int32_t RPQ::BeginUpdate() { return impl->BeginUpdate(); }

std::int32_t RPQ::UpdateFile(std::string_view name, const std::uint8_t* data, std::uint32_t storedSize,
                             std::uint32_t fileSize, std::uint32_t flags, std::uint32_t major, std::uint32_t minor) {
  return impl->UpdateFile(name, data, storedSize, fileSize, flags, major, minor);
}

bool RPQ::Replaces(std::string_view name, std::uint32_t major, std::uint32_t minor) {
  return impl->Replaces(name, major, minor);
}

std::int32_t RPQ::CheckRoom(std::span<const Offer> offers) { return impl->CheckRoom(offers); }

std::int32_t RPQ::ProtectOffers(std::span<const Offer> offers) { return impl->ProtectOffers(offers); }

void RPQ::ForeseeList(std::span<const Offer> offers) { impl->ForeseeList(offers); }

std::int32_t RPQ::Commit() { return impl->Commit(); }

std::int32_t RPQ::SetVersion(std::uint32_t major, std::uint32_t minor) { return impl->SetVersion(major, minor); }

void RPQ::SetJournal(Journal journal) { impl->journalMode = journal; }

bool RPQ::IsOpen() const { return impl->IsOpen(); }

const RPQHeader* RPQ::Header() const { return impl->IsOpen() ? &impl->header : nullptr; }

std::span<const RPQHashEntry> RPQ::HashTable() const { return impl->hashTable; }

std::span<const RPQBlockEntry> RPQ::BlockRing() const { return impl->blockTable; }

bool RPQ::Updating() const { return impl->state == RPQState::Updating; }

}  // namespace pellorin
