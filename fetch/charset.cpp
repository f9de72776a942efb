/*
 * Works out which charset a page is in and converts the page to UTF-8. SniffCharset tries the
 * sources of a charset in a fixed order and returns the encoding, where it came from and how many
 * bytes of byte-order mark to drop; DecodeToUtf8 takes that result and picks a decoder. Labels are
 * resolved in two steps, from label to encoding name and from name to Encoding, both by binary
 * search, so both tables must stay sorted by byte value.
 */
#include "fetch/charset.h"

#include <algorithm>
#include <cctype>

#include "base/utf8.h"

namespace {

using charset_tables::Decoder;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Changes ASCII letters only, whatever the locale; bytes from 0x80 up pass unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerTrimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

// The name must match exactly, in the table's own spelling; labels from outside go through
// FindEncoding, which folds case and trims.
const Encoding* ByName(std::string_view name) {
  const Encoding* end = charset_tables::kEncodings + charset_tables::kEncodingCount;
  const Encoding* found = std::lower_bound(charset_tables::kEncodings, end, name,
                                           [](const Encoding& e, std::string_view key) { return e.name < key; });
  return found != end && found->name == name ? found : nullptr;
}

// |at| must not be past the end of |text|, or the subtraction wraps round; |lower| must already be
// in lower case.
bool StartsWithFolded(std::string_view text, std::size_t at, std::string_view lower) {
  if (text.size() - at < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (Lower(text[at + i]) != lower[i]) return false;
  }
  return true;
}

// One attribute of a tag in the prescan: the name lowered, the value as written.
struct Attribute {
  std::string name, value;
};

// The standard's "get an attribute": false at the end of the tag.
bool NextAttribute(std::string_view page, std::size_t& at, Attribute& attribute) {
  attribute = {};
  while (at < page.size() && (IsSpace(page[at]) || page[at] == '/')) ++at;
  // Stops on the '>' without passing it, so the caller steps over it.
  if (at >= page.size() || page[at] == '>') return false;
  while (at < page.size()) {
    const char c = page[at];
    // An '=' that comes first is taken as part of the name, so each call that returns true has
    // moved forward.
    if (c == '=' && !attribute.name.empty()) break;
    if (IsSpace(c) || c == '/' || c == '>') break;
    attribute.name.push_back(Lower(c));
    ++at;
  }
  while (at < page.size() && IsSpace(page[at])) ++at;
  // An attribute without a value: |at| is already on whatever follows, ready for the next call.
  if (at >= page.size() || page[at] != '=') return true;
  ++at;
  while (at < page.size() && IsSpace(page[at])) ++at;
  if (at >= page.size()) return true;
  // Within quotes a '>' belongs to the value and does not end the tag.
  if (page[at] == '"' || page[at] == '\'') {
    const char quote = page[at++];
    while (at < page.size() && page[at] != quote) attribute.value.push_back(page[at++]);
    if (at < page.size()) ++at;
    return true;
  }
  while (at < page.size() && !IsSpace(page[at]) && page[at] != '>') attribute.value.push_back(page[at++]);
  return true;
}

// The charset in a meta's content attribute: "text/html; charset=koi8-r".
std::string CharsetInContent(std::string_view content) {
  for (std::size_t at = 0; at + 7 <= content.size(); ++at) {
    if (!StartsWithFolded(content, at, "charset")) continue;
    std::size_t i = at + 7;
    while (i < content.size() && IsSpace(content[i])) ++i;
    // The word without a '=' is no declaration, so the search goes on: "charset charset=koi8-r"
    // still gives koi8-r.
    if (i >= content.size() || content[i] != '=') continue;
    ++i;
    while (i < content.size() && IsSpace(content[i])) ++i;
    if (i >= content.size()) return {};
    if (content[i] == '"' || content[i] == '\'') {
      const char quote = content[i];
      const std::size_t end = content.find(quote, i + 1);
      // A quote that is never closed gives no charset, rather than the rest of the text.
      return end == std::string_view::npos ? std::string() : std::string(content.substr(i + 1, end - i - 1));
    }
    std::size_t end = i;
    while (end < content.size() && !IsSpace(content[end]) && content[end] != ';') ++end;
    return std::string(content.substr(i, end - i));
  }
  return {};
}

void DecodeUtf16(std::string_view bytes, bool big_endian, std::string& out) {
  const auto unit = [&](std::size_t at) {
    const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<char32_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  };
  std::size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    const char32_t first = unit(at);
    // The second half of a pair is read only if both its bytes are there.
    if (first >= 0xD800 && first <= 0xDBFF && at + 3 < bytes.size()) {
      const char32_t second = unit(at + 2);
      if (second >= 0xDC00 && second <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        // The extra step of 2 below passes the second half.
        AppendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        at += 2;
        continue;
      }
    }
    // A surrogate without its partner becomes one replacement character, and the unit after it is
    // decoded on its own.
    AppendUtf8(out, first >= 0xD800 && first <= 0xDFFF ? kReplacementCharacter : first);
  }
  if (at < bytes.size()) AppendUtf8(out, kReplacementCharacter);  // half a unit at the end
}

// Every character of a single-byte encoding is in the Basic Multilingual Plane. The
// first pass counts the UTF-8 bytes, so the text is made in one allocation of its size
// and written straight into it.
void DecodeSingleByte(std::string_view page, const char16_t* high, std::string& out) {
  // |high| covers bytes 0x80 to 0xFF, so it needs 128 entries; a 0 there marks a byte with no
  // character.
  const auto character = [high](unsigned char byte) -> char16_t {
    if (byte < 0x80) return byte;
    return high[byte - 0x80] != 0 ? high[byte - 0x80] : char16_t{0xFFFD};
  };
  std::size_t size = 0;
  for (const char c : page) {
    const char16_t mapped = character(static_cast<unsigned char>(c));
    size += mapped < 0x80 ? 1 : mapped < 0x800 ? 2 : 3;
  }
  out.resize(size);
  char* next = out.data();
  // Must map and measure just as the first pass did, since nothing here checks the end of |out|.
  // U+0416, for example, was counted as 2 bytes and is written as D0 96.
  for (const char c : page) {
    const char16_t mapped = character(static_cast<unsigned char>(c));
    if (mapped < 0x80) {
      *next++ = static_cast<char>(mapped);
      continue;
    }
    if (mapped < 0x800) {
      *next++ = static_cast<char>(0xC0 | (mapped >> 6));
    } else {
      *next++ = static_cast<char>(0xE0 | (mapped >> 12));
      *next++ = static_cast<char>(0x80 | ((mapped >> 6) & 0x3F));
    }
    *next++ = static_cast<char>(0x80 | (mapped & 0x3F));
  }
}

}  // namespace

// Folds case and trims white space, so " KOI8-R " and "koi8-r" find the same entry. Null for an
// unknown label, which callers take as no charset given.
const Encoding* FindEncoding(std::string_view label) {
  const std::string key = LowerTrimmed(label);
  const charset_tables::Label* end = charset_tables::kLabels + charset_tables::kLabelCount;
  const charset_tables::Label* found =
      std::lower_bound(charset_tables::kLabels, end, key,
                       [](const charset_tables::Label& l, const std::string& k) { return l.label < k; });
  return found != end && found->label == key ? ByName(found->name) : nullptr;
}

// Dereferenced without a test: the encoding table must hold "utf-8".
const Encoding& Utf8Encoding() { return *ByName("utf-8"); }

// The result is a view into |content_type| and lives no longer than it. In "text/html;
// charset=koi8-r" the search starts at the semicolon, so the media type itself is never matched.
std::string_view ContentTypeCharset(std::string_view content_type) {
  for (std::size_t semicolon = content_type.find(';'); semicolon != std::string_view::npos;
       semicolon = content_type.find(';', semicolon + 1)) {
    std::size_t at = semicolon + 1;
    while (at < content_type.size() && IsSpace(content_type[at])) ++at;
    if (!StartsWithFolded(content_type, at, "charset=")) continue;
    at += 8;
    if (at < content_type.size() && content_type[at] == '"') {
      const std::size_t end = content_type.find('"', at + 1);
      // Without a closing quote the rest of the header is taken.
      return content_type.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
    }
    std::size_t end = at;
    while (end < content_type.size() && content_type[end] != ';' && !IsSpace(content_type[end])) ++end;
    return content_type.substr(at, end - at);
  }
  return {};
}

std::string MetaCharsetLabel(std::string_view whole) {
  // Only the first 1024 bytes are scanned; a declaration that starts later is not seen, and a tag
  // across the limit is read as if the page ended there.
  const std::string_view page = whole.substr(0, 1024);
  std::size_t at = 0;
  while (at < page.size()) {
    if (page.compare(at, 4, "<!--") == 0) {
      const std::size_t end = page.find("-->", at + 4);
      // An unclosed comment hides everything after it, so the scan ends.
      if (end == std::string_view::npos) return {};
      at = end + 3;
    } else if (StartsWithFolded(page, at, "<meta") && at + 5 < page.size() &&
               (IsSpace(page[at + 5]) || page[at + 5] == '/')) {
      at += 5;
      bool http_equiv_content_type = false;
      std::string charset, content;
      Attribute attribute;
      // The whole tag is read before deciding, because http-equiv may stand after content.
      while (NextAttribute(page, at, attribute)) {
        if (attribute.name == "http-equiv") {
          http_equiv_content_type = LowerTrimmed(attribute.value) == "content-type";
        } else if (attribute.name == "content" && content.empty()) {
          content = attribute.value;
        } else if (attribute.name == "charset" && charset.empty()) {
          charset = attribute.value;
        }
      }
      // A label no encoding answers to is passed over: the content attribute is tried next, then
      // later meta tags.
      if (!charset.empty() && FindEncoding(charset) != nullptr) return charset;
      if (http_equiv_content_type) {
        const std::string from_content = CharsetInContent(content);
        if (!from_content.empty() && FindEncoding(from_content) != nullptr) return from_content;
      }
      ++at;
    } else if (page[at] == '<' && at + 1 < page.size() &&
               (std::isalpha(static_cast<unsigned char>(page[at + 1])) ||
                (page[at + 1] == '/' && at + 2 < page.size() &&
                 std::isalpha(static_cast<unsigned char>(page[at + 2]))))) {
      at += page[at + 1] == '/' ? 2 : 1;
      while (at < page.size() && !IsSpace(page[at]) && page[at] != '>') ++at;
      Attribute attribute;
      // Reads the attributes only to get past them, so that a "<meta" inside a quoted value is not
      // taken for a tag.
      while (NextAttribute(page, at, attribute)) {
      }
      ++at;
    } else if (page.compare(at, 2, "<!") == 0 || page.compare(at, 2, "</") == 0 || page.compare(at, 2, "<?") == 0) {
      // Comments were handled above, so this skips doctypes, processing instructions and odd
      // closing tags up to the next '>'.
      const std::size_t end = page.find('>', at + 2);
      if (end == std::string_view::npos) return {};
      at = end + 1;
    } else {
      ++at;
    }
  }
  return {};
}

// The first source that gives a known encoding wins: byte-order mark, the site's own choice,
// Content-Type header, meta tag, then the bytes themselves. An unknown label at one step falls
// through to the next.
PageCharset SniffCharset(std::string_view page, std::string_view content_type, std::string_view override_label) {
  if (page.substr(0, 3) == "\xEF\xBB\xBF") return {ByName("utf-8"), CharsetSource::ByteOrderMark, 3};
  if (page.substr(0, 2) == "\xFE\xFF") return {ByName("utf-16be"), CharsetSource::ByteOrderMark, 2};
  if (page.substr(0, 2) == "\xFF\xFE") return {ByName("utf-16le"), CharsetSource::ByteOrderMark, 2};
  if (const Encoding* chosen = FindEncoding(override_label)) return {chosen, CharsetSource::Override, 0};
  if (const Encoding* declared = FindEncoding(ContentTypeCharset(content_type))) {
    return {declared, CharsetSource::Header, 0};
  }
  if (const Encoding* meta = FindEncoding(MetaCharsetLabel(page))) {
    // A page that says it is UTF-16 in ASCII bytes cannot be: browsers read it as UTF-8.
    if (meta->decoder == Decoder::Utf16Le || meta->decoder == Decoder::Utf16Be) meta = ByName("utf-8");
    // Applies to a meta tag only; a header or the site's own choice keeps the user-defined
    // decoder.
    if (meta->decoder == Decoder::UserDefined) meta = ByName("windows-1252");
    return {meta, CharsetSource::Meta, 0};
  }
  // Comes after the declarations, so a page that names a known charset is not overruled because
  // its bytes also happen to be valid UTF-8. Plain ASCII passes this test.
  if (IsValidUtf8(page)) return {ByName("utf-8"), CharsetSource::ValidUtf8, 0};
  return {ByName("windows-1252"), CharsetSource::Default, 0};
}

std::string DecodeToUtf8(std::string_view page, const PageCharset& charset) {
  // Limited to the page's size, since removing more than a view holds is undefined.
  page.remove_prefix(std::min(charset.byte_order_mark, page.size()));
  // A PageCharset without an encoding is read as UTF-8.
  const Encoding& encoding = charset.encoding != nullptr ? *charset.encoding : Utf8Encoding();
  std::string out;
  switch (encoding.decoder) {
    case Decoder::Utf8: return std::string(page);
    case Decoder::Utf16Le: DecodeUtf16(page, false, out); return out;
    case Decoder::Utf16Be: DecodeUtf16(page, true, out); return out;
    case Decoder::Replacement:
      // The whole page, whatever its length, becomes a single replacement character; an empty page
      // stays empty.
      if (!page.empty()) AppendUtf8(out, kReplacementCharacter);
      return out;
    case Decoder::UserDefined:
      out.reserve(page.size());
      for (char c : page) {
        const auto byte = static_cast<unsigned char>(c);
        // High bytes go to the private use area: 0x80 becomes U+F780 and 0xFF becomes U+F7FF.
        AppendUtf8(out, byte < 0x80 ? byte : 0xF780 + byte - 0x80);
      }
      return out;
    case Decoder::SingleByte: DecodeSingleByte(page, encoding.high, out); return out;
    case Decoder::Platform: PlatformDecodeToUtf8(page, encoding, out); return out;
  }
  return out;
}

const char* DescribeCharsetSource(CharsetSource source) {
  switch (source) {
    case CharsetSource::ByteOrderMark: return "from the byte-order mark";
    case CharsetSource::Override: return "as the site names it";
    case CharsetSource::Header: return "from the Content-Type header";
    case CharsetSource::Meta: return "from the page's <meta>";
    case CharsetSource::ValidUtf8: return "the page is valid UTF-8";
    case CharsetSource::Default: return "no charset declared and the page is not UTF-8";
  }
  return "";
}
