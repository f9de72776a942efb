/*
 * Reads the HTML once from left to right and builds the text as it goes. Markup is stepped over, a
 * character reference is decoded by AppendCharacterReference, and other bytes are copied. White
 * space and the tags that BreaksTheLine knows write nothing themselves: they only note that a
 * blank is due, and the next text writes it. That is how a run shrinks to one blank and a blank
 * due at the very end is dropped.
 */
#include "templates/visible_text.h"

#include <cstdint>

#include "base/case_fold.h"
#include "base/utf8.h"
#include "templates/html_entities.h"

namespace {

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// What browsers put in place of a numeric reference to a C1 control: the character that
// windows-1252 has at that byte.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// "&#147;" has the value 0x93, which is entry 19 of the table, the curly quote U+201C. Surrogates
// and values past 0x10FFFF have no valid UTF-8 form, so they, like zero, become the replacement
// character.
char32_t NumericReferenceValue(std::uint32_t value, bool overflowed) {
  if (overflowed || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return kReplacementCharacter;
  }
  if (value >= 0x80 && value <= 0x9F) return kWindows1252High[value - 0x80];
  return value;
}

// Where the element whose raw text runs to its end tag ("</script", "</style") ends:
// the position after that end tag's '>', or the end of |html|.
std::size_t SkipRawText(std::string_view html, std::size_t from, std::string_view name) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
    const std::string_view candidate = html.substr(at + 2, name.size());
    const std::size_t after = at + 2 + name.size();
    // A letter right after the name means a longer name, so "</scripts>" does not end a script.
    // Near the end of the input the candidate is cut short and cannot match.
    if (CaseFoldCompare(candidate, name) == 0 && (after >= html.size() || !IsAsciiLetter(html[after]))) {
      const std::size_t close = html.find('>', after);
      return close == std::string_view::npos ? html.size() : close + 1;
    }
  }
  return html.size();
}

}  // namespace

bool BreaksTheLine(std::string_view name) {
  static constexpr std::string_view kBreaking[] = {
      "address", "article", "aside", "blockquote", "br", "dd", "div", "dl", "dt", "figcaption", "figure",
      "footer", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr", "li", "main", "nav", "ol", "p",
      "pre", "section", "table", "td", "th", "tr", "ul"};
  for (std::string_view breaking : kBreaking) {
    if (CaseFoldCompare(name, breaking) == 0) return true;
  }
  return false;
}

// For "&#x41;" at 0 the digits start at 3 and end at 5, the value is 65, "A" is appended and the
// semicolon makes the result 6. When 0 is returned nothing has been appended, so the caller can
// write the ampersand itself.
std::size_t AppendCharacterReference(std::string& out, std::string_view html, std::size_t at) {
  const std::size_t start = at + 1;
  if (start >= html.size()) return 0;
  if (html[start] == '#') {
    std::size_t digits_at = start + 1;
    const bool hex = digits_at < html.size() && (html[digits_at] == 'x' || html[digits_at] == 'X');
    if (hex) ++digits_at;
    std::size_t end = digits_at;
    std::uint32_t value = 0;
    bool overflowed = false;
    while (end < html.size() && (hex ? IsHexDigit(html[end]) : IsAsciiDigit(html[end]))) {
      const char c = html[end];
      const std::uint32_t digit = IsAsciiDigit(c) ? static_cast<std::uint32_t>(c - '0')
                                                  : static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
      // Tested before multiplying: a value up to 0x10FFFF times 16 plus 15 still fits in 32 bits.
      // Later digits are still consumed, so that a long number does not leave its tail in the
      // text.
      if (value > 0x10FFFF) {
        overflowed = true;
      } else {
        value = value * (hex ? 16 : 10) + digit;
      }
      ++end;
    }
    if (end == digits_at) return 0;  // "&#" or "&#x" without digits stays text
    AppendUtf8(out, NumericReferenceValue(value, overflowed));
    // The semicolon is optional, but belongs to the reference when it is there.
    if (end < html.size() && html[end] == ';') ++end;
    return end - at;
  }
  const std::optional<NamedReference> named = MatchNamedReference(html.substr(start));
  if (!named) return 0;
  out.append(named->text);
  // The match started after the ampersand, so one is added for it.
  return 1 + named->length;
}

std::string VisibleText(std::string_view html) {
  std::string text;
  text.reserve(html.size());
  bool blank_pending = false;
  // While the text is empty no blank becomes due, which drops leading white space.
  const auto blank = [&] { blank_pending = !text.empty(); };
  const auto put = [&](auto&& append) {
    if (blank_pending) text.push_back(' ');
    blank_pending = false;
    append();
  };
  std::size_t at = 0;
  while (at < html.size()) {
    const char c = html[at];
    if (IsAsciiSpace(c)) {
      blank();
      ++at;
    } else if (c == '<' && html.compare(at, 4, "<!--") == 0) {
      const std::size_t end = html.find("-->", at + 4);
      // A comment makes no blank due, so "a<!--x-->b" gives "ab". An unclosed one takes the rest
      // of the input.
      at = end == std::string_view::npos ? html.size() : end + 3;
    } else if (c == '<' && at + 1 < html.size() &&
               (IsAsciiLetter(html[at + 1]) || html[at + 1] == '/' || html[at + 1] == '!' || html[at + 1] == '?')) {
      const bool closing = html[at + 1] == '/';
      std::size_t name_end = at + (closing ? 2 : 1);
      while (name_end < html.size() && (IsAsciiLetter(html[name_end]) || IsAsciiDigit(html[name_end]))) ++name_end;
      const std::string_view name = html.substr(at + (closing ? 2 : 1), name_end - at - (closing ? 2 : 1));
      const std::size_t close = html.find('>', name_end);
      at = close == std::string_view::npos ? html.size() : close + 1;
      // Closing tags count too: "<p>a</p>b" gives "a b".
      if (BreaksTheLine(name)) blank();
      if (!closing && (CaseFoldCompare(name, "script") == 0 || CaseFoldCompare(name, "style") == 0)) {
        at = SkipRawText(html, at, name);
      }
    } else if (c == '&') {
      std::string decoded;
      const std::size_t taken = AppendCharacterReference(decoded, html, at);
      if (taken == 0) {
        // An ampersand that starts no reference, as in "a & b", is ordinary text.
        put([&] { text.push_back('&'); });
        ++at;
      } else {
        put([&] { text.append(decoded); });
        at += taken;
      }
    } else {
      put([&] { text.push_back(c); });
      ++at;
    }
  }
  return text;
}
