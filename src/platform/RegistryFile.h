#pragma once
// Reader of the text registry files that Wine keeps in a prefix (system.reg). The file is
// untrusted input: every line is checked, and a line that does not parse is skipped.
//
// The format, line by line (a "\r" before the line end is ignored):
//   WINE REGISTRY Version 2        the header, first line; without it the text is no registry
//   ;...                           comment
//   #arch=win64                    before the first key: the prefix's architecture
//   #time=..., other #...          ignored
//   [Software\\Morvessa] 1700000   a key (path relative to the root) and its time, ignored
//   "name"=<data>  or  @=<data>    a value of the last key (@ is the default value)
// Data:
//   "text"                         string (type 1)
//   str(N):"text"                  string data of type N (hex), 2 being the expandable string
//   dword:0000001f                 32-bit number (type 4), one to eight hex digits
//   hex:01,ff,...   hex(N):...     bytes of type 3, or of type N; a line that ends in "\"
//                                  goes on in the next line, and empty items are skipped
// In names, paths and texts: \\ \" \a \b \e \f \n \r \t \v, \xH to \xHHHH (one UTF-16 code
// unit), \0 to \777 (octal, one code unit), and any other escaped byte stands for itself;
// bytes outside escapes are UTF-8.
//
// Malformed lines are skipped: a value line that does not parse is dropped (with its
// continuation lines), and the values after a key line that does not parse belong to no key
// until the next good key line, so that they never land in the wrong key.
#include <string>
#include <string_view>

#include "platform/RegistryValue.h"

namespace pellorin {

class RegistrySink {
public:
  virtual ~RegistrySink() = default;
  // "#arch=" before the first key, with the text after "=".
  virtual void Arch(std::string_view arch) = 0;
  // A key line, its path unescaped (UTF-8). Returns whether the values of this key are
  // wanted; the values of unwanted keys are not decoded.
  virtual bool Key(const std::string& path) = 0;
  // A value of the last wanted key; name is "" for the default value (UTF-8).
  virtual void Value(const std::string& name, RegistryValue value) = 0;
};

// Reads the text; false (and no calls) when it does not start with the header line.
bool ParseRegistryText(std::string_view text, RegistrySink& sink);

// A key path in the form that paths compare in: parts split at "\", empty ones dropped,
// ASCII letters upper-cased, joined with "\".
std::string NormalizeKeyPath(std::string_view path);

// The text of a string value's data: UTF-16LE up to the first NUL (or the end; an odd last
// byte is dropped), in UTF-8.
std::string RegistryText(const RegistryValue& value);

}  // namespace pellorin
