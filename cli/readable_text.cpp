#include "cli/readable_text.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence of two bytes or more at the start of |bytes|
// (no overlong form, no surrogate, nothing past U+10FFFF), or 0.
std::size_t SequenceLength(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  return length;
}

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, format, value);
  out += escape;
}

}  // namespace

std::string Readable(std::string_view bytes, bool quoted) {
  std::string out;
  if (quoted) out += '"';
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80) {
      const std::size_t length = SequenceLength(bytes.substr(i));
      if (length == 0) {
        // A stray byte is a control to a terminal that reads 8-bit codes (0x9b: CSI).
        AppendEscape(out, "\\x%02x", c);
        ++i;
      } else if (length == 2 && c == 0xc2 && static_cast<unsigned char>(bytes[i + 1]) <= 0x9f) {
        // U+0080-U+009F, the C1 controls, CSI and OSC among them.
        AppendEscape(out, "\\u%04x", static_cast<unsigned char>(bytes[i + 1]));
        i += 2;
      } else {
        out.append(bytes.substr(i, length));
        i += length;
      }
      continue;
    }
    if (c == '\\' || (quoted && c == '"')) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      AppendEscape(out, "\\x%02x", c);
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  if (quoted) out += '"';
  return out;
}
