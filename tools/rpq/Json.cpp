/*
 * Writes JSON straight to a stream, keeping no document in memory. Each value first passes through
 * BeforeValue, which tells from the stack of open levels and the after-key flag whether a comma is
 * due; the Begin methods push a level and the End methods pop it. Callers must pair each Begin
 * with its End and follow each key with one value.
 */
#include "Json.h"

#include <cstdio>
#include <optional>
#include <string>

namespace pellorin::rpq {

namespace {

// The length of the valid UTF-8 sequence that starts text[at], or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Only the second byte's range depends on the lead byte: E0 80 80 fails because 80 is below A0,
  // while later bytes may be anything from 80 to BF.
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, and the loop below cannot read
  // past it.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned next = byte(at + i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// The control character (C0, DEL or C1) that the valid sequence of length bytes at text[at]
// is, if it is one: each is escaped, so that no terminal acts on a name.
std::optional<unsigned> ControlCode(std::string_view text, std::size_t at, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (length == 1) return lead < 0x20 || lead == 0x7F ? std::optional<unsigned>(lead) : std::nullopt;
  const auto next = static_cast<unsigned char>(text[at + 1]);
  // After a lead of C2 the second byte equals the code point, so C2 85 gives U+0085.
  return length == 2 && lead == 0xC2 && next <= 0x9F ? std::optional<unsigned>(next) : std::nullopt;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace

JsonWriter::~JsonWriter() { out_ << '\n'; }

void JsonWriter::BeforeValue() {
  // The value completes a "key": pair, whose comma was already settled when the key was written.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // The stack is empty for the document's outermost value, which takes no comma.
  if (!firstInLevel_.empty()) {
    if (!firstInLevel_.back()) out_ << ',';
    firstInLevel_.back() = false;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  out_ << '{';
  firstInLevel_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  firstInLevel_.pop_back();
  out_ << '}';
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  out_ << '[';
  firstInLevel_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  firstInLevel_.pop_back();
  out_ << ']';
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  // The key takes its comma through String like any value. The flag is set only afterwards, as
  // String's own BeforeValue would use it up.
  String(key);
  out_ << ':';
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  BeforeValue();
  out_ << '"';
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0) {
      out_ << "\\ufffd";
      // Skips just the one bad byte, so that a valid character right after it is kept.
      ++at;
      continue;
    }
    const std::optional<unsigned> control = ControlCode(text, at, length);
    if (c == '"' || c == '\\') {
      out_ << '\\' << c;
    } else if (control) {
      // Room for a backslash, "u", four digits and the terminating zero, seven in all.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", *control);
      out_ << escaped;
    } else {
      out_ << text.substr(at, length);
    }
    at += length;
  }
  out_ << '"';
  return *this;
}

JsonWriter& JsonWriter::Number(std::uint64_t value) {
  BeforeValue();
  out_ << value;
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ << (value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ << "null";
  return *this;
}

JsonWriter& JsonWriter::NameField(std::string_view key, std::string_view name) {
  Field(key, name);
  if (IsValidUtf8(name)) return *this;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // High half first, so the byte E9 becomes "e9".
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  Key(std::string(key) + "Bytes");
  return String(hex);
}

}  // namespace pellorin::rpq
