/*
 * Parses the text form of a Wine registry in one forward pass and hands what it finds to the
 * caller's RegistrySink. ParseRegistryText runs a Parser, which checks the header and then sorts
 * lines by their first character; the sink's answer to a key line decides whether the value lines
 * below it are decoded. Values leave as bytes, which RegistryText turns into UTF-8 when they hold
 * text. NormalizeKeyPath stands apart from the parse and makes key paths comparable.
 */
#include "platform/RegistryFile.h"

#include <optional>

#include "platform/AsciiCase.h"
#include "platform/Utf16.h"

namespace pellorin {
namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Up to maxDigits hex digits from the front of s (at least one), consumed.
std::optional<std::uint32_t> TakeHex(std::string_view& s, std::size_t maxDigits) {
  std::uint32_t value = 0;
  std::size_t n = 0;
  // maxDigits also bounds the value: callers pass at most 8, so no bits are shifted out of 32.
  // Digits past the limit stay in s for the caller to judge.
  while (n < maxDigits && n < s.size() && HexDigit(s[n]) >= 0)
    value = (value << 4) | static_cast<std::uint32_t>(HexDigit(s[n++]));
  if (n == 0) return std::nullopt;
  s.remove_prefix(n);
  return value;
}

// An escaped text from the front of s up to the unescaped byte end, consumed with the end
// byte; nothing when the text has no end.
std::optional<std::u16string> TakeEscaped(std::string_view& s, char end) {
  // Plain bytes are gathered as runs from runStart to i and converted together, because
  // Utf8ToUtf16 needs a character's bytes in one piece. Escapes push code units straight into out,
  // so a surrogate pair written as \xd83d\xde00 becomes one character in Utf16ToUtf8.
  std::u16string out;
  std::size_t runStart = 0, i = 0;
  auto flush = [&] { out += Utf8ToUtf16(s.substr(runStart, i - runStart)); };
  while (i < s.size()) {
    char c = s[i];
    if (c == end) {
      flush();
      s.remove_prefix(i + 1);
      return out;
    }
    if (c != '\\') {
      ++i;
      continue;
    }
    flush();
    if (++i >= s.size()) return std::nullopt;
    char e = s[i++];
    switch (e) {
      case 'a':
        out.push_back(u'\a');
        break;
      case 'b':
        out.push_back(u'\b');
        break;
      case 'e':
        out.push_back(0x1B);
        break;
      case 'f':
        out.push_back(u'\f');
        break;
      case 'n':
        out.push_back(u'\n');
        break;
      case 'r':
        out.push_back(u'\r');
        break;
      case 't':
        out.push_back(u'\t');
        break;
      case 'v':
        out.push_back(u'\v');
        break;
      case 'x': {
        // TakeHex consumes a copy of the view, so i is set from what is left of it. \x00412 gives
        // U+0041 and then a plain 2.
        std::string_view rest = s.substr(i);
        if (std::optional<std::uint32_t> unit = TakeHex(rest, 4)) {
          out.push_back(static_cast<char16_t>(*unit));
          i = s.size() - rest.size();
        } else {
          out.push_back(u'x');
        }
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          std::uint32_t unit = static_cast<std::uint32_t>(e - '0');
          // At most two more digits, so \1012 reads as "A" followed by 2.
          for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k)
            unit = unit * 8 + static_cast<std::uint32_t>(s[i++] - '0');
          out.push_back(static_cast<char16_t>(unit));
        } else {
          // \\, \" and any other escaped byte stand for themselves; a byte of a multi-byte
          // character is taken with the rest of its character.
          runStart = i - 1;
          // Skips the runStart reset below the switch. As i already stands past the byte, an
          // escaped end byte joins the run without ending the text.
          continue;
        }
    }
    runStart = i;
  }
  return std::nullopt;
}

std::vector<std::uint8_t> TextData(std::u16string_view text) {
  std::vector<std::uint8_t> data;
  data.reserve(text.size() * 2 + 2);
  for (char16_t unit : text) {
    data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    data.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  // The NUL belongs to the stored data: "A" becomes 41 00 00 00.
  data.push_back(0);
  data.push_back(0);
  return data;
}

// "(N):" after "str" or "hex": the type N in hex.
std::optional<std::uint32_t> TakeTypeSuffix(std::string_view& s) {
  if (s.empty() || s.front() != '(') return std::nullopt;
  s.remove_prefix(1);
  std::optional<std::uint32_t> type = TakeHex(s, 8);
  if (!type || s.size() < 2 || s[0] != ')' || s[1] != ':') return std::nullopt;
  s.remove_prefix(2);
  return type;
}

class Parser {
public:
  Parser(std::string_view text, RegistrySink& sink) : text_(text), sink_(sink) {}

  bool Run() {
    std::string_view line;
    if (!NextLine(line) || TrimRight(line) != kHeader) return false;
    while (NextLine(line)) Line(TrimLeft(line));
    return true;
  }

private:
  bool NextLine(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    // Steps past the newline, or beyond the end of the text when the last line has none, hence the
    // >= above.
    pos_ = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

  void Line(std::string_view line) {
    if (line.empty() || line.front() == ';') return;
    if (line.front() == '#') {
      if (!seenKey_ && line.substr(0, 6) == "#arch=") sink_.Arch(TrimRight(line.substr(6)));
      return;
    }
    if (line.front() == '[') {
      KeyLine(line.substr(1));
      return;
    }
    if (line.front() == '"' || line.front() == '@') ValueLine(line);
    // Anything else is no line of the format: skipped.
  }

  void KeyLine(std::string_view rest) {
    // Set even when the path turns out malformed, so an #arch= line after a broken key line is
    // ignored too.
    seenKey_ = true;
    std::optional<std::u16string> path = TakeEscaped(rest, ']');
    wanted_ = path && sink_.Key(Utf16ToUtf8(*path));
  }

  static bool GoesOn(std::string_view line) {
    line = TrimRight(line);
    return !line.empty() && line.back() == '\\';
  }

  // A value line that ends in "\" goes on in the next line (Wine wraps long hex data so).
  void ValueLine(std::string_view line) {
    // Continuation lines are consumed for an unwanted key as well. Left in place, one that starts
    // with "[" would be read as a key line.
    if (!wanted_) {
      while (GoesOn(line) && NextLine(line)) {
      }
      return;
    }
    // Owns the joined text that line and the views cut from it point into, so it must outlive the
    // decoding below.
    std::string joined;
    if (GoesOn(line)) {
      // Each piece loses its backslash and the next one its leading blanks: "hex:01,\" and "  02"
      // give "hex:01,02". When the text ends after a backslash, what was gathered so far is still
      // decoded.
      for (;;) {
        std::string_view piece = TrimRight(line);
        if (piece.empty() || piece.back() != '\\') {
          joined += piece;
          break;
        }
        joined += piece.substr(0, piece.size() - 1);
        if (!NextLine(line)) break;
        line = TrimLeft(line);
      }
      line = joined;
    }
    std::string name;
    bool isDefault = line.front() == '@';
    line.remove_prefix(1);
    if (!isDefault) {
      std::optional<std::u16string> quoted = TakeEscaped(line, '"');
      if (!quoted) return;
      name = Utf16ToUtf8(*quoted);
    }
    line = TrimLeft(line);
    if (line.empty() || line.front() != '=') return;
    if (std::optional<RegistryValue> value = Data(TrimLeft(line.substr(1)))) sink_.Value(name, std::move(*value));
  }

  static std::optional<RegistryValue> Data(std::string_view data) {
    if (data.substr(0, 1) == "\"") return StringData(data.substr(1), REG_SZ);
    if (data.substr(0, 3) == "str") {
      data.remove_prefix(3);
      std::optional<std::uint32_t> type = TakeTypeSuffix(data);
      if (!type || data.substr(0, 1) != "\"") return std::nullopt;
      return StringData(data.substr(1), *type);
    }
    if (data.substr(0, 6) == "dword:") {
      data.remove_prefix(6);
      std::optional<std::uint32_t> number = TakeHex(data, 8);
      if (!number || !TrimRight(data).empty()) return std::nullopt;
      RegistryValue value{REG_DWORD, {}};
      // Lowest byte first: dword:0000001f becomes 1F 00 00 00.
      for (int shift = 0; shift < 32; shift += 8) value.data.push_back(static_cast<std::uint8_t>(*number >> shift));
      return value;
    }
    if (data.substr(0, 3) == "hex") {
      data.remove_prefix(3);
      std::optional<std::uint32_t> type = REG_BINARY;
      if (data.substr(0, 1) == ":") data.remove_prefix(1);
      else type = TakeTypeSuffix(data);
      // A type that failed to parse gives 0 here, and the next line then drops the value.
      RegistryValue value{type.value_or(0), {}};
      if (!type || !HexBytes(data, value.data)) return std::nullopt;
      return value;
    }
    return std::nullopt;
  }

  static std::optional<RegistryValue> StringData(std::string_view rest, std::uint32_t type) {
    std::optional<std::u16string> text = TakeEscaped(rest, '"');
    // TakeEscaped has moved rest past the closing quote, so anything but blanks left there spoils
    // the value.
    if (!text || !TrimRight(rest).empty()) return std::nullopt;
    return RegistryValue{type, TextData(*text)};
  }

  static bool HexBytes(std::string_view items, std::vector<std::uint8_t>& out) {
    while (!items.empty()) {
      std::size_t comma = items.find(',');
      std::string_view item = TrimRight(TrimLeft(items.substr(0, comma)));
      items = comma == std::string_view::npos ? std::string_view{} : items.substr(comma + 1);
      if (item.empty()) continue;
      std::optional<std::uint32_t> byte = TakeHex(item, 2);
      // An item must be used up by one or two digits: "1ff" leaves an "f" behind, and the whole
      // value is dropped, not just the item.
      if (!byte || !item.empty()) return false;
      out.push_back(static_cast<std::uint8_t>(*byte));
    }
    return true;
  }

  std::string_view text_;
  RegistrySink& sink_;
  std::size_t pos_ = 0;
  bool seenKey_ = false;
  bool wanted_ = false;
};

}  // namespace

bool ParseRegistryText(std::string_view text, RegistrySink& sink) { return Parser(text, sink).Run(); }

std::string NormalizeKeyPath(std::string_view path) {
  std::string out;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find('\\', i);
    if (end == std::string_view::npos) end = path.size();
    if (end > i) {
      // Testing out rather than i keeps a leading separator from producing one: "\Software\\Wine\"
      // becomes "SOFTWARE\WINE".
      if (!out.empty()) out.push_back('\\');
      out += AsciiUpperCase(path.substr(i, end - i));
    }
    i = end + 1;
  }
  return out;
}

std::string RegistryText(const RegistryValue& value) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
    // Low byte first: 41 00 gives 0x0041. The type is not checked here, so the caller has to know
    // that the data is text.
    char16_t unit = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return Utf16ToUtf8(text);
}

}  // namespace pellorin
