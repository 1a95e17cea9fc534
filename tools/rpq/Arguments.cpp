/*
 * Turns option text into version pairs and steps, and checks the folders that options name. The
 * parsers share one strict number reader and answer nullopt for malformed text. The two CLI11
 * checks call these same parsers, so a value that passes a check also parses when a command reads
 * it later. CheckOptionFolder instead looks at the disk and throws.
 */
#include "Arguments.h"

#include <charconv>

#include "Errors.h"
#include "platform/PathLook.h"

namespace pellorin::rpq {

namespace {

// A decimal number within 32 bits.
std::optional<std::uint32_t> ParseUint32(std::string_view text) {
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no sign or blank, so "+1", " 1" and "" are refused here as well.
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // "12x" converts to 12 without an error and is caught only because stop falls short of end;
  // 4294967296 is caught by error.
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<VersionPair> ParseVersionPair(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto major = ParseUint32(text.substr(0, dot));
  // A second dot stays in this part, so "1.2.3" is refused at "2.3".
  const auto minor = ParseUint32(text.substr(dot + 1));
  if (!major || !minor) return std::nullopt;
  return VersionPair{*major, *minor};
}

std::string FormatVersionPair(VersionPair version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor);
}

std::optional<StepArgument> ParseStepArgument(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const auto minor = ParseUint32(text.substr(0, equals));
  // Only the first equals sign divides: "3=a=b" gives step 3 and folder "a=b".
  const std::string_view folder = text.substr(equals + 1);
  if (!minor || folder.empty()) return std::nullopt;
  return StepArgument{*minor, std::string(folder)};
}

std::optional<std::uint32_t> ParseStepMinor(std::string_view text) { return ParseUint32(text); }

void CheckOptionFolder(std::string_view option, const std::string& folder) {
  const PathLook there = LookAtPath(folder, Links::Followed);
  if (there.kind == PathKind::Folder) return;
  throw UsageError(std::string(option) + (SomethingThere(there) ? ": not a folder" : ": no such folder"));
}

const CLI::Validator& VersionPairCheck() {
  static const CLI::Validator check(
      [](std::string& value) {
        // CLI11 takes an empty string from a check as acceptance.
        return ParseVersionPair(value) ? std::string() : "\"" + value + "\" is not a version pair MAJ.MIN";
      },
      "");
  return check;
}

const CLI::Validator& StepArgumentCheck() {
  static const CLI::Validator check(
      [](std::string& value) {
        return ParseStepArgument(value) || ParseStepMinor(value) ? std::string()
                                                                 : "\"" + value + "\" is not a step MINOR=DIR or MINOR";
      },
      "");
  return check;
}

}  // namespace pellorin::rpq
