// rpq list: the members named in the list file that the tables hold, one a line (control
// bytes escaped, ShownText.h); members that only the tables know are counted, as are listed
// names that the tables lack.
#include <cstdio>
#include <iostream>
#include <memory>
#include <set>

#include "ArchiveReader.h"
#include "Commands.h"
#include "Errors.h"
#include "HelpFooter.h"
#include "Json.h"
#include "ShownText.h"

namespace pellorin::rpq {

namespace {

// Filled by the parser in AddListCommand and read by RunList once the command line has been
// parsed.
struct ListOptions {
  std::string archive;
  bool json = false;
};

struct ListedMember {
  std::string name;
  // A copy of the entry, so printing does not go back to the block table.
  RPQBlockEntry block;
};

struct Listing {
  std::vector<ListedMember> members;
  std::uint32_t unlisted = 0;      // block entries in use that no listed name reaches
  std::uint32_t missingNames = 0;  // listed names that the tables do not hold
};

// Looks each listed name up in the tables and keeps the block entries found, in the list file's
// order. Names are told apart by the block index they lead to, not by their spelling.
Listing MakeListing(ArchiveReader& reader) {
  Listing listing;
  std::set<std::uint32_t> reached;
  // The list file counts as reached from the start: it is then not reported as unlisted, and a
  // list that names itself does not show it as a member.
  if (auto listIndex = reader.BlockIndexOf(kListFileName)) reached.insert(*listIndex);
  const auto ring = reader.Archive().BlockRing();
  for (std::string& name : reader.ListedNames()) {
    const std::optional<std::uint32_t> index = reader.BlockIndexOf(name);
    if (!index) {
      // A missing name has no block index, so it is counted before the test for duplicates, which
      // works on indices.
      ++listing.missingNames;
      continue;
    }
    // A name listed twice (or in two letter cases) is one member.
    if (!reached.insert(*index).second) continue;
    listing.members.push_back({std::move(name), ring[*index]});
  }
  // With 10 blocks, the list file and 7 different members found, reached holds 8 indices and 2
  // members are unlisted.
  listing.unlisted = reader.Header().blockCount - static_cast<std::uint32_t>(reached.size());
  return listing;
}

void PrintText(const Listing& listing) {
  std::cout << "    stored      plain  form  version    name\n";
  for (const ListedMember& member : listing.members) {
    const RPQBlockEntry& b = member.block;
    // The longest row fits: two numbers of 10 digits, the form and a version pair of 21 characters
    // make 51 with the spaces, and the closing zero makes 52.
    char columns[64];
    std::snprintf(columns, sizeof columns, "%10u %10u  %-4s  %-10s ", b.storedSize,
                  b.IsCompressed() ? b.fileSize : b.storedSize, b.IsCompressed() ? "lzo" : "raw",
                  (std::to_string(b.versionMajor) + "." + std::to_string(b.versionMinor)).c_str());
    // The name can be of any length, so it is streamed after the fixed columns and not formatted
    // into the buffer.
    std::cout << columns << EscapedText(member.name) << '\n';
  }
  std::cout << listing.members.size() << " member(s) listed";
  if (listing.unlisted != 0) std::cout << ", " << listing.unlisted << " found only through the tables";
  if (listing.missingNames != 0) std::cout << ", " << listing.missingNames << " listed name(s) not in the tables";
  std::cout << '\n';
}

// Both counts are written even when they are 0, where the text form leaves them out. plainSize is
// the stored size for an uncompressed member, while fileSize is the entry's field as it stands.
void PrintJson(const ArchiveReader& reader, const Listing& listing) {
  JsonWriter json(std::cout);
  json.BeginObject().NameField("archive", OneSeparator(reader.Path())).Key("members").BeginArray();
  for (const ListedMember& member : listing.members) {
    const RPQBlockEntry& b = member.block;
    json.BeginObject()
        .NameField("name", member.name)
        .Field("storedSize", b.storedSize)
        .Field("plainSize", b.IsCompressed() ? b.fileSize : b.storedSize)
        .Field("fileSize", b.fileSize)
        .Field("compressed", b.IsCompressed())
        .Field("flags", b.flags)
        .Field("versionMajor", b.versionMajor)
        .Field("versionMinor", b.versionMinor)
        .EndObject();
  }
  json.EndArray().Field("unlistedMembers", listing.unlisted).Field("missingNames", listing.missingNames).EndObject();
}

int RunList(const ListOptions& options) {
  ArchiveReader reader(options.archive);
  // The listing is complete before anything is printed, so a failure while the archive is read
  // leaves no half table or broken JSON on the output.
  const Listing listing = MakeListing(reader);
  if (options.json) {
    PrintJson(reader, listing);
  } else {
    PrintText(listing);
  }
  return kExitOk;
}

}  // namespace

void AddListCommand(CLI::App& app, CommandAction& chosen) {
  auto options = std::make_shared<ListOptions>();
  CLI::App* command =
      app.add_subcommand("list", "List the members named in the list file: sizes, compressed or not, version pair");
  command->add_option("ARCHIVE", options->archive, "The archive")->required();
  command->add_flag("--json", options->json, "Print one JSON object");
  SetHelpFooter(*command, "rpq list game/sollowen/data/items.rpq\n",
                "the archive cannot be opened or read (the message says why)");
  // The parser's callback just records the action. Both lambdas hold the shared pointer, which
  // keeps the options alive after this function has returned.
  command->callback([options, &chosen] { chosen = [options] { return RunList(*options); }; });
}

}  // namespace pellorin::rpq
