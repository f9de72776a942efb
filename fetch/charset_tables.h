#pragma once

#include <cstddef>
#include <string_view>

// The encodings a page may be written in and the names that pages and servers give them.
namespace charset_tables {

// How an encoding is decoded: in the core (one table per single-byte encoding, UTF-16,
// the encoding that makes a page one U+FFFD, bytes as private-use characters) or by the
// platform's converter (the multi-byte encodings of East Asia).
enum class Decoder : unsigned char { Utf8, Utf16Le, Utf16Be, SingleByte, Platform, Replacement, UserDefined };

struct Encoding {
  std::string_view name;      // the standard's name, in lower case
  Decoder decoder;
  const char16_t* high;       // SingleByte: the characters of bytes 0x80-0xFF, 0 for none
  const char* iconv_name;     // Platform: the name iconv knows it by
  unsigned windows_code_page; // Platform: the code page Windows knows it by
};

struct Label {
  std::string_view label;  // in lower case
  std::string_view name;   // of its encoding
};

extern const Label kLabels[];
extern const std::size_t kLabelCount;
extern const Encoding kEncodings[];
extern const std::size_t kEncodingCount;

}  // namespace charset_tables
