#pragma once

#include <string>
#include <string_view>

// JSON text whose strings keep every byte recoverable: bytes 0x80-0xFF are written as
// \u00XX of their value, control bytes escaped, so a reader maps each code point < 256
// back to one byte.
class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view bytes);
  JsonWriter& Bool(bool value);
  JsonWriter& Number(long long value);
  JsonWriter& Null();

  const std::string& text() const { return out_; }

 private:
  void Separate();
  std::string out_;
  bool need_comma_ = false;
};

// Appends |bytes| as a quoted JSON string with the escaping above.
void AppendJsonString(std::string& out, std::string_view bytes);
