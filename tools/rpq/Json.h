#pragma once
// A small JSON writer for the --json output: one document per command on standard output.
// Texts that are not valid UTF-8 (member names are code page bytes) have each bad byte
// written as U+FFFD; NameField adds the exact bytes in hexadecimal beside such a name. Control
// characters (C0, DEL and C1) are written as \u escapes, never raw.
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace pellorin::rpq {

class JsonWriter {
public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}
  ~JsonWriter();  // ends the document with a newline
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view text);
  JsonWriter& Number(std::uint64_t value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  template <typename T>
  JsonWriter& Field(std::string_view key, const T& value) {
    Key(key);
    return Value(value);
  }

  // "key": the name, and "keyBytes": its bytes in hexadecimal when it is not valid UTF-8.
  JsonWriter& NameField(std::string_view key, std::string_view name);

private:
  JsonWriter& Value(std::string_view text) { return String(text); }
  JsonWriter& Value(const char* text) { return String(text); }
  JsonWriter& Value(bool value) { return Bool(value); }
  JsonWriter& Value(std::uint32_t value) { return Number(value); }
  JsonWriter& Value(std::uint64_t value) { return Number(value); }

  void BeforeValue();

  std::ostream& out_;
  std::vector<bool> firstInLevel_;  // one per open object or array
  bool afterKey_ = false;
};

}  // namespace pellorin::rpq
