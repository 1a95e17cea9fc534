/*
 * Tells whether Windows would take a single name for something else. WindowsNameProblem tests for
 * a colon, then the ending, then a device name, and returns the first reason that applies:
 * "nul.txt." is reported for its dot.
 */
#include "platform/WindowsName.h"

#include <array>

#include "platform/AsciiCase.h"

namespace pellorin {

namespace {

constexpr std::array<std::string_view, 6> kDevices{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
// The digits of the numbered devices, the superscripts in UTF-8.
constexpr std::array<std::string_view, 13> kPortDigits{"0", "1", "2", "3",        "4",        "5",       "6",
                                                       "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};

bool IsNumberedPort(std::string_view stem) {
  if (stem.size() < 4 || !(EqualNoCase(stem.substr(0, 3), "COM") || EqualNoCase(stem.substr(0, 3), "LPT")))
    return false;
  // The whole rest must equal one entry, so COM10 does not match. A superscript takes two bytes,
  // so the length test above sets only a minimum.
  for (const std::string_view digit : kPortDigits)
    if (stem.substr(3) == digit) return true;
  return false;
}

}  // namespace

bool IsReservedDeviceName(std::string_view name) {
  // Cuts at the first dot, so "Com1.tar.gz" leaves "Com1"; without a dot the whole name stays.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const std::string_view device : kDevices)
    if (EqualNoCase(stem, device)) return true;
  return IsNumberedPort(stem);
}

std::optional<std::string> WindowsNameProblem(std::string_view name) {
  if (name.find(':') != std::string_view::npos) return "holds a ':', which Windows reads as naming a data stream";
  if (!name.empty() && (name.back() == '.' || name.back() == ' '))
    return "ends in a dot or a space, which Windows drops";
  if (IsReservedDeviceName(name)) return "is a device name that Windows reserves";
  return std::nullopt;
}

}  // namespace pellorin
