/*
 * Turns text and moments into the forms a document template asks for, appending each result to the
 * caller's string. HTML and URL text is walked byte by byte, XML and JSON text one UTF-8 step at a
 * time. The date forms first split a moment into local fields, from which the RFC 822 and ISO 8601
 * ones also derive the UTC offset. ParseStamp goes the other way, from a stamp back to a moment.
 */
#include "documents/value_forms.h"

#include <cstdio>

#include "base/utf8.h"
#include "engine/headline_bookkeeping.h"
#include "engine/last_checked_order.h"

namespace {

// The high four bits pick the first digit, the low four the second: '%' with byte 0xE9 appends
// "%E9".
void AppendHexByte(std::string& out, char prefix, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back(prefix);
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 15]);
}

bool XmlAllows(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c != 0xFFFE && c != 0xFFFF;
}

std::tm LocalFields(std::time_t moment) {
  std::tm fields{};
#ifdef _WIN32
  localtime_s(&fields, &moment);
#else
  localtime_r(&moment, &fields);
#endif
  return fields;
}

// Seconds east of UTC at |moment|: the local fields read back as if they were UTC.
long UtcOffset(std::time_t moment, std::tm local) {
#ifdef _WIN32
  const std::time_t as_utc = _mkgmtime(&local);
#else
  const std::time_t as_utc = timegm(&local);
#endif
  // |local| is a copy because the conversion may normalize the fields it is given. One hour east
  // of UTC, the fields read as UTC lie 3600 seconds after |moment|.
  return static_cast<long>(as_utc - moment);
}

// The sign is taken first so that the divisions work on a positive number: -12600 gives 3 hours
// and 210 % 60 = 30 minutes, written "-03:30" with |colon| and "-0330" without.
void AppendOffset(std::string& out, long offset, bool colon) {
  const char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, colon ? "%c%02ld:%02ld" : "%c%02ld%02ld", sign, offset / 3600,
                offset / 60 % 60);
  out.append(buffer);
}

}  // namespace

void AppendHtmlForm(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"': out.append("&quot;"); break;
      case '\'': out.append("&#39;"); break;
      default: out.push_back(c);
    }
  }
}

void AppendXmlForm(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = NextUtf8(text, at);
    if (!step.valid) {
      AppendUtf8(out, kReplacementCharacter);
    } else if (step.length > 1) {
      // None of the characters that need a reference takes several bytes, so these are copied as
      // they are, save U+FFFE and U+FFFF, which are dropped.
      if (XmlAllows(step.code_point)) out.append(text.substr(at, step.length));
    } else if (XmlAllows(step.code_point)) {
      AppendHtmlForm(out, text.substr(at, 1));
    }
    at += step.length;
  }
}

void AppendUrlForm(std::string& out, std::string_view text) {
  for (char c : text) {
    // Explicit ranges keep the test independent of the locale. A byte above 0x7F matches none of
    // them, so a two-byte character such as C3 A9 becomes "%C3%A9".
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      AppendHexByte(out, '%', static_cast<unsigned char>(c));
    }
  }
}

void AppendJsonForm(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = NextUtf8(text, at);
    const char32_t c = step.valid ? step.code_point : kReplacementCharacter;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        // These all lie below 0x10000, so four hex digits are enough: the escape is six
        // characters, which fit the buffer with their terminator.
        if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
          out.append(buffer);
        } else if (step.valid) {
          out.append(text.substr(at, step.length));
        } else {
          AppendUtf8(out, c);
        }
    }
    at += step.length;
  }
}

void AppendRfc822Form(std::string& out, std::time_t moment) {
  // Fixed English names, since those from strftime would follow the locale.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm t = LocalFields(moment);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d ", kDays[t.tm_wday % 7], t.tm_mday,
                kMonths[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  out.append(buffer);
  AppendOffset(out, UtcOffset(moment, t), false);
}

void AppendIso8601Form(std::string& out, std::time_t moment) {
  const std::tm t = LocalFields(moment);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  out.append(buffer);
  AppendOffset(out, UtcOffset(moment, t), true);
}

void AppendStampForm(std::string& out, std::time_t moment) {
  const std::tm t = LocalFields(moment);
  out.append(FormatLastChecked(
      LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}));
}

std::optional<std::time_t> ParseStamp(std::string_view stamp) {
  const std::optional<LocalTime> time = ParseLastChecked(stamp);
  if (!time) return std::nullopt;
  std::tm fields{};
  fields.tm_year = time->year - 1900;
  fields.tm_mon = time->month - 1;
  fields.tm_mday = time->day;
  fields.tm_hour = time->hour;
  fields.tm_min = time->minute;
  fields.tm_sec = time->second;
  // Lets mktime work out whether daylight saving time applied then; the zero left by the
  // initialization would declare standard time and could shift a summer stamp by an hour.
  fields.tm_isdst = -1;
  const std::time_t moment = std::mktime(&fields);
  if (moment == static_cast<std::time_t>(-1)) return std::nullopt;
  return moment;
}
