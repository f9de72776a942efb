/*
 * Parses a JSON text by recursive descent into a tree of JsonValue. All methods share the cursor
 * at_ and move it past what they read; Value picks a method from the next byte, and Object and
 * Array call Value again for their contents. Strings come out as bytes, one for each escape or
 * character up to U+00FF, and anything above is an error. Numbers keep their literal text, so the
 * range is left to whoever uses the tree. A failure is recorded by Fail and passed up as false at
 * once, so Read reports the first one.
 */
#include "cli/json_reader.h"

#include <cstdio>
#include <utility>

namespace {

// |digits| is a minimum width: 0xA with 2 gives "0a", while 0x1F600 with 4 still gives all five
// digits.
std::string Hex(unsigned value, int digits, bool upper = false) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, upper ? "%0*X" : "%0*x", digits, value);
  return buffer;
}

// How a byte that cannot start a value or continue a structure is named in a message.
std::string Shown(std::string_view text, std::size_t at) {
  if (at >= text.size()) return "the end of the text";
  const auto c = static_cast<unsigned char>(text[at]);
  // Space, control bytes and bytes from 0x7f up are shown as hexadecimal, since they would be
  // invisible or broken in a message.
  if (c > 0x20 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
  return "byte 0x" + Hex(c, 2);
}

// Gives -1 for anything that is not a hexadecimal digit.
int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

// Clears |out| before reading; after a failure it may hold part of a tree. |why| may be null.
bool JsonReader::Read(std::string_view text, JsonValue& out, std::string* why) {
  JsonReader reader(text);
  out = JsonValue();
  reader.SkipSpace();
  bool read = reader.Value(out, 0);
  if (read) {
    reader.SkipSpace();
    // One value must fill the text: "{} {}" fails at offset 3, where the second value starts.
    if (reader.at_ != text.size()) read = reader.Fail(reader.at_, "text after the end of the JSON value");
  }
  if (!read && why != nullptr) *why = Place(text, reader.error_offset_) + ": " + reader.error_;
  return read;
}

std::string JsonReader::Place(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - line_start + 1) + " (offset " +
         std::to_string(offset) + ")";
}

// Returns false in every case, so that callers can fail and return in one statement.
bool JsonReader::Fail(std::size_t offset, std::string what) {
  error_offset_ = offset;
  error_ = std::move(what);
  return false;
}

void JsonReader::SkipSpace() {
  while (at_ < text_.size() &&
         (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
    ++at_;
  }
}

// Expects white space to be skipped already, so that the stored offset is that of the value's
// first byte. The depth grows by one for each array or object entered; Read starts at 0, so the
// outermost one has depth 1.
bool JsonReader::Value(JsonValue& out, int depth) {
  out.offset = at_;
  if (at_ == text_.size()) return Fail(at_, "the text ends where a value should be");
  switch (text_[at_]) {
    case '{': return Object(out, depth + 1);
    case '[': return Array(out, depth + 1);
    case '"': out.kind = JsonValue::Kind::String; return String(out.text);
    case 't': out.kind = JsonValue::Kind::Bool; out.boolean = true; return Literal("true");
    case 'f': out.kind = JsonValue::Kind::Bool; return Literal("false");
    case 'n': out.kind = JsonValue::Kind::Null; return Literal("null");
    default:
      if (text_[at_] == '-' || IsDigit(text_[at_])) return Number(out);
      return Fail(at_, "expected a value, found " + Shown(text_, at_));
  }
}

bool JsonReader::Object(JsonValue& out, int depth) {
  // The limit bounds the recursion, so that deeply nested input gives an error and does not
  // exhaust the stack.
  if (depth > kMaxDepth) return Fail(at_, "arrays and objects nest deeper than " + std::to_string(kMaxDepth));
  out.kind = JsonValue::Kind::Object;
  ++at_;
  SkipSpace();
  if (at_ < text_.size() && text_[at_] == '}') {
    ++at_;
    return true;
  }
  for (;;) {
    // After a comma the loop comes back here, so a comma before the closing brace fails as a
    // missing key.
    if (at_ == text_.size() || text_[at_] != '"') {
      return Fail(at_, "expected a key in double quotes, found " + Shown(text_, at_));
    }
    // The member is added before it is read and filled in place. Repeated keys are all kept, in
    // text order, for the caller to judge.
    JsonMember& member = out.members.emplace_back();
    member.offset = at_;
    if (!String(member.key)) return false;
    SkipSpace();
    if (at_ == text_.size() || text_[at_] != ':') {
      return Fail(at_, "expected ':' after the key, found " + Shown(text_, at_));
    }
    ++at_;
    SkipSpace();
    if (!Value(member.value, depth)) return false;
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == ',') {
      ++at_;
      SkipSpace();
      continue;
    }
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    return Fail(at_, "expected ',' or '}' in the object, found " + Shown(text_, at_));
  }
}

bool JsonReader::Array(JsonValue& out, int depth) {
  if (depth > kMaxDepth) return Fail(at_, "arrays and objects nest deeper than " + std::to_string(kMaxDepth));
  out.kind = JsonValue::Kind::Array;
  ++at_;
  SkipSpace();
  if (at_ < text_.size() && text_[at_] == ']') {
    ++at_;
    return true;
  }
  for (;;) {
    // The empty array was dealt with above, so a value must follow here; in "[1,]" it is the ']'
    // that gets reported.
    if (!Value(out.items.emplace_back(), depth)) return false;
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == ',') {
      ++at_;
      SkipSpace();
      continue;
    }
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    return Fail(at_, "expected ',' or ']' in the array, found " + Shown(text_, at_));
  }
}

// Starts at the opening quote and adds to |out| without clearing it, so callers pass an empty
// string.
bool JsonReader::String(std::string& out) {
  const std::size_t start = at_;
  ++at_;  // the opening quote
  for (;;) {
    // Reported at the opening quote, as the end of the text would not show which string was left
    // open.
    if (at_ == text_.size()) return Fail(start, "the string is not closed");
    const auto c = static_cast<unsigned char>(text_[at_]);
    if (c == '"') {
      ++at_;
      return true;
    }
    if (c == '\\') {
      if (!Escape(out)) return false;
    } else if (c < 0x20) {
      return Fail(at_, "control byte 0x" + Hex(c, 2) + " inside a string (JSON needs it escaped)");
    } else if (c >= 0x80) {
      if (!Utf8(out)) return false;
    } else {
      out += static_cast<char>(c);
      ++at_;
    }
  }
}

// Starts at the backslash, and errors point back to it even after the cursor has moved on.
bool JsonReader::Escape(std::string& out) {
  const std::size_t start = at_;
  if (at_ + 1 == text_.size()) return Fail(start, "the text ends inside an escape");
  const char kind = text_[at_ + 1];
  at_ += 2;
  switch (kind) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default:
      return Fail(start, "unknown escape: a backslash before " + Shown(text_, start + 1) +
                             " (JSON has \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\uXXXX)");
  }
  unsigned value = 0;
  // The cursor moves along with the count, so after four digits it is just past the escape. With
  // 00e9 the value becomes 0, 0, 14 and then 233, stored as the byte 0xE9.
  for (int i = 0; i < 4; ++i, ++at_) {
    const int digit = at_ < text_.size() ? HexDigit(text_[at_]) : -1;
    if (digit < 0) return Fail(start, "\\u needs four hexadecimal digits");
    value = value * 16 + static_cast<unsigned>(digit);
  }
  if (value >= 0xD800 && value <= 0xDFFF) {
    return Fail(start, "\\u" + Hex(value, 4) + " is a surrogate; texts hold bytes, \\u0000 to \\u00ff");
  }
  if (value > 0xFF) return Fail(start, "\\u" + Hex(value, 4) + " is above \\u00ff; texts hold bytes");
  out += static_cast<char>(value);
  return true;
}

// A raw character in UTF-8, as standard JSON text carries it; only U+0080 to U+00FF
// give a byte (two-byte sequences C2 80 to C3 BF).
bool JsonReader::Utf8(std::string& out) {
  const auto lead = static_cast<unsigned char>(text_[at_]);
  int length = 0;
  unsigned value = 0;
  // 0xC0 and 0xC1 are left out because they could only begin overlong sequences. The mask keeps
  // the lead byte's share of the character's bits.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return Fail(at_, "byte 0x" + Hex(lead, 2) + " is not UTF-8 (write bytes 0x80-0xff as \\u0080-\\u00ff)");
  }
  for (int i = 1; i < length; ++i) {
    const std::size_t next = at_ + static_cast<std::size_t>(i);
    if (next >= text_.size() || (static_cast<unsigned char>(text_[next]) & 0xC0u) != 0x80u) {
      return Fail(at_, "byte 0x" + Hex(lead, 2) + " starts a UTF-8 sequence that is cut short");
    }
    // Each further byte adds six bits: for C3 A9 the lead gives 3, and 3 * 64 + 0x29 is 0xE9.
    value = value << 6 | (static_cast<unsigned char>(text_[next]) & 0x3Fu);
  }
  static constexpr unsigned kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Indexed by length, with the smallest value that needs so many bytes. E0 80 80 decodes to 0,
  // below 0x800, and is refused as overlong before the test for U+00FF.
  if (value < kSmallest[length]) return Fail(at_, "an overlong UTF-8 sequence");
  if (value > 0xFF) return Fail(at_, "character U+" + Hex(value, 4, true) + " is above U+00FF; texts hold bytes");
  out += static_cast<char>(value);
  at_ += static_cast<std::size_t>(length);
  return true;
}

// Checks the JSON grammar and copies the literal unconverted, so no digits are lost here.
bool JsonReader::Number(JsonValue& out) {
  const std::size_t start = at_;
  auto digits = [&] {
    const std::size_t from = at_;
    while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
    return at_ > from;
  };
  if (text_[at_] == '-') ++at_;
  if (at_ < text_.size() && text_[at_] == '0') {
    ++at_;
  } else if (!digits()) {
    // Value comes here only for a '-' or a digit, so digits can be missing only after a '-'.
    return Fail(start, "'-' must be followed by digits");
  }
  if (at_ < text_.size() && text_[at_] == '.') {
    ++at_;
    if (!digits()) return Fail(start, "a number's '.' must be followed by digits");
  }
  if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
    ++at_;
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
    if (!digits()) return Fail(start, "a number's exponent must have digits");
  }
  // A leading 0 ends the whole part by itself, so "01" stops before the 1 and is caught here.
  if (at_ < text_.size() && IsDigit(text_[at_])) return Fail(start, "a number may not start with 0 before more digits");
  out.kind = JsonValue::Kind::Number;
  out.text.assign(text_.substr(start, at_ - start));
  return true;
}

bool JsonReader::Literal(std::string_view word) {
  // Compares just the length of the word: "truex" passes, and the x is then reported by the caller
  // as unexpected.
  if (text_.substr(at_, word.size()) != word) {
    return Fail(at_, "expected a value, found " + Shown(text_, at_));
  }
  at_ += word.size();
  return true;
}
