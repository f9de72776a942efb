#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct JsonMember;

// One value of a JSON text, with the offset of its first byte for messages.
struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  std::size_t offset = 0;
  bool boolean = false;
  std::string text;                 // String: its bytes; Number: the literal as written
  std::vector<JsonValue> items;     // Array
  std::vector<JsonMember> members;  // Object, in text order, duplicates kept
};

struct JsonMember {
  std::string key;          // bytes, as for a string value
  std::size_t offset = 0;   // of the key's opening quote
  JsonValue value;
};

// A strict reader of one JSON value (RFC 8259: no comments, no trailing commas, white
// space only between tokens) whose strings hold bytes, as JsonWriter writes them: each
// character, raw (UTF-8) or escaped, must be below U+0100 and stands for the byte of
// its value. Surrogates are refused, since no pair gives a character below U+0100.
//
// Arrays and objects nest at most kMaxDepth deep, so that no input can exhaust the
// stack. False on any error, with "line L, column C (offset O): what" in |why|.
class JsonReader {
 public:
  static constexpr int kMaxDepth = 32;

  static bool Read(std::string_view text, JsonValue& out, std::string* why);

  // "line L, column C (offset O)" of |offset| in |text|: lines and columns count from 1,
  // columns and the offset in bytes (the offset from 0).
  static std::string Place(std::string_view text, std::size_t offset);

 private:
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool Value(JsonValue& out, int depth);
  bool Object(JsonValue& out, int depth);
  bool Array(JsonValue& out, int depth);
  bool String(std::string& out);
  bool Escape(std::string& out);
  bool Utf8(std::string& out);
  bool Number(JsonValue& out);
  bool Literal(std::string_view word);
  void SkipSpace();
  bool Fail(std::size_t offset, std::string what);

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t error_offset_ = 0;
  std::string error_;
};
