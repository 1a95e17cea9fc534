// rpq info: the header, how full the block ring and the hash table are, and the list file.
#include <algorithm>
#include <iostream>
#include <memory>

#include "ArchiveReader.h"
#include "Commands.h"
#include "Errors.h"
#include "HelpFooter.h"
#include "Json.h"
#include "ShownText.h"

namespace pellorin::rpq {

namespace {

struct InfoOptions {
  std::string archive;
  bool json = false;
};

void PrintText(ArchiveReader& reader, std::size_t slotsInUse) {
  const RPQHeader& h = reader.Header();
  const RPQBlockEntry* list = reader.ListFile();
  std::cout << "archive      " << ShownPath(reader.Path()) << '\n'
            << "version      " << h.versionMajor << '.' << h.versionMinor << '\n'
            << "file         " << reader.FileLength() << " bytes (archiveSize " << h.archiveSize << ")\n"
            << "block table  at " << h.blockTableOffset << ", " << h.blockCount << " entries\n"
            << "hash table   at " << h.hashTableOffset << ", " << h.hashTableSize << " slots\n"
            << "block ring   " << h.blockCount << " of " << h.hashTableSize - 1 << " in use (start "
            << h.blockRingStart << ", next " << h.blockRingNext << ")\n"
            << "hash slots   " << slotsInUse << " of " << h.hashTableSize << " in use\n"
            << "reserved     " << h.reserved << '\n';
  if (list == nullptr) {
    std::cout << "list file    none (the archive cannot be updated)\n";
  } else {
    std::cout << "list file    " << list->fileSize << " bytes, " << list->storedSize << " stored"
              << (list->IsCompressed() ? " compressed" : "") << '\n';
  }
}

void PrintJson(ArchiveReader& reader, std::size_t slotsInUse) {
  const RPQHeader& h = reader.Header();
  const RPQBlockEntry* list = reader.ListFile();
  JsonWriter json(std::cout);
  json.BeginObject().NameField("archive", OneSeparator(reader.Path())).Field("fileLength", std::uint64_t{reader.FileLength()});
  json.Key("header")
      .BeginObject()
      .Field("archiveSize", h.archiveSize)
      .Field("versionMajor", h.versionMajor)
      .Field("versionMinor", h.versionMinor)
      .Field("reserved", h.reserved)
      .Field("blockTableOffset", h.blockTableOffset)
      .Field("blockCount", h.blockCount)
      .Field("blockRingStart", h.blockRingStart)
      .Field("blockRingNext", h.blockRingNext)
      .Field("hashTableOffset", h.hashTableOffset)
      .Field("hashTableSize", h.hashTableSize)
      .EndObject();
  json.Key("blockRing").BeginObject().Field("inUse", h.blockCount).Field("capacity", h.hashTableSize - 1).EndObject();
  json.Key("hashSlots")
      .BeginObject()
      .Field("inUse", std::uint64_t{slotsInUse})
      .Field("total", h.hashTableSize)
      .EndObject();
  json.Key("listFile");
  if (list == nullptr) {
    json.Null();
  } else {
    json.BeginObject()
        .Field("fileSize", list->fileSize)
        .Field("storedSize", list->storedSize)
        .Field("compressed", list->IsCompressed())
        .EndObject();
  }
  json.EndObject();
}

int RunInfo(const InfoOptions& options) {
  ArchiveReader reader(options.archive);
  const auto table = reader.Archive().HashTable();
  const auto slotsInUse =
      static_cast<std::size_t>(std::count_if(table.begin(), table.end(), [](const RPQHashEntry& e) { return !e.IsFree(); }));
  if (options.json) {
    PrintJson(reader, slotsInUse);
  } else {
    PrintText(reader, slotsInUse);
  }
  return kExitOk;
}

}  // namespace

void AddInfoCommand(CLI::App& app, CommandAction& chosen) {
  auto options = std::make_shared<InfoOptions>();
  CLI::App* command =
      app.add_subcommand("info", "Show the header, the ring and table occupancy and the list file's size");
  command->add_option("ARCHIVE", options->archive, "The archive")->required();
  command->add_flag("--json", options->json, "Print one JSON object");
  SetHelpFooter(*command, "rpq info game/sollowen/data/items.rpq\n",
                "the archive cannot be opened or read (the message says why)");
  command->callback([options, &chosen] { chosen = [options] { return RunInfo(*options); }; });
}

}  // namespace pellorin::rpq
