#pragma once
// Option values that need more than a number: version pairs and pack steps. Each parser is
// also a CLI11 check, so that a bad value is a usage error with the option's name.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellorin::rpq {

struct VersionPair {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
};

// "MAJ.MIN", both decimal and within 32 bits.
std::optional<VersionPair> ParseVersionPair(std::string_view text);
std::string FormatVersionPair(VersionPair version);

// "MINOR=DIR": a patch step and the folder that holds its member files.
struct StepArgument {
  std::uint32_t minor = 0;
  std::string folder;
};
std::optional<StepArgument> ParseStepArgument(std::string_view text);
// "MINOR" alone: the step of a package made from two builds of an archive.
std::optional<std::uint32_t> ParseStepMinor(std::string_view text);

// Throws UsageError naming the option as typed ("--step 1=DIR", "-C DIR") when folder, which
// the option names to read from, is missing or is no folder.
void CheckOptionFolder(std::string_view option, const std::string& folder);

const CLI::Validator& VersionPairCheck();
// "MINOR=DIR" or "MINOR"; which one the command takes is for it to say.
const CLI::Validator& StepArgumentCheck();

}  // namespace pellorin::rpq
