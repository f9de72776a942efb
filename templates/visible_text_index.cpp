/*
 * Walks the page once and stores its shown text without white space, together with two arrays that
 * give, for each stored byte, where its page bytes begin and end. Searches run on the stored text,
 * and SpanOf turns a place found there back into page bytes. Fold sends the user's text through
 * the same constructor, so both sides of a search have the same form. Find and LongestPrefix
 * expect text that has been through Fold.
 */
#include "templates/visible_text_index.h"

#include <algorithm>

#include "base/case_fold.h"
#include "templates/substring_search.h"
#include "templates/visible_text.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool NameIs(std::string_view html, std::size_t at, std::string_view name) {
  if (at + name.size() > html.size() || CaseFoldCompare(html.substr(at, name.size()), name) != 0) return false;
  return at + name.size() == html.size() || !IsLetter(html[at + name.size()]);
}

// How many bytes at |at| a reader does not tell from a blank (a no-break space), or what
// ASCII it reads them as (typographic quotes, dashes, an ellipsis); {0, ""} for others.
struct Typographic {
  // A length above zero with an empty |ascii| means that the bytes are dropped; a length of zero
  // means that the byte is taken as it is.
  std::size_t length;
  std::string_view ascii;
};
Typographic ReadTypographic(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    // Reading past the end gives 0, which matches none of the cases, so a sequence cut off at the
    // end is left alone.
    return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0;
  };
  if (byte(0) == 0xC2 && byte(1) == 0xA0) return {2, ""};
  if (byte(0) == 0xE2 && byte(1) == 0x80) {
    switch (byte(2)) {
      case 0x98: case 0x99: case 0x9A: case 0x9B: case 0xB2: return {3, "'"};
      case 0x9C: case 0x9D: case 0x9E: case 0x9F: case 0xB3: return {3, "\""};
      case 0x90: case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: return {3, "-"};
      case 0xA6: return {3, "..."};
      case 0xAF: case 0x89: case 0x8A: case 0x82: case 0x83: return {3, ""};  // narrow and other spaces
      default: break;
    }
  }
  if (byte(0) == 0xC2 && (byte(1) == 0xAB || byte(1) == 0xBB)) return {2, "\""};
  return {0, ""};
}

}  // namespace

VisibleTextIndex::VisibleTextIndex(std::string_view html) {
  text_.reserve(html.size() / 4);
  begin_.reserve(html.size() / 4);
  end_.reserve(html.size() / 4);
  std::size_t at = 0;
  while (at < html.size()) {
    const char c = html[at];
    if (c == '<' && html.compare(at, 4, "<!--") == 0) {
      const std::size_t end = FindSubstring(html, "-->", at + 4);
      at = end == npos ? html.size() : end + 3;
    } else if (c == '<' && at + 1 < html.size() &&
               (IsLetter(html[at + 1]) || html[at + 1] == '/' || html[at + 1] == '!' || html[at + 1] == '?')) {
      // A closing tag has '/' at this place, so only an opening tag starts raw text.
      const bool script = NameIs(html, at + 1, "script");
      const bool raw = script || NameIs(html, at + 1, "style");
      const std::size_t close = FindByte(html, '>', at + 1);
      at = close == npos ? html.size() : close + 1;
      if (raw) {
        std::size_t end = at;
        for (;;) {
          end = FindSubstring(html, "</", end);
          if (end == npos || NameIs(html, end + 2, script ? "script" : "style")) break;
          end += 2;
        }
        if (end == npos) end = html.size();
        // The end tag is not consumed here: the main loop meets it next and skips it like other
        // tags, so only the content is counted.
        if (script) script_bytes_ += end - at;
        at = end;
      }
    } else if (c == '&') {
      std::string decoded;
      const std::size_t taken = AppendCharacterReference(decoded, html, at);
      if (taken == 0) {
        Put("&", at, at + 1);
        ++at;
      } else {
        // Each byte that comes from a reference gets the span of the whole reference. With "&amp;"
        // at 10, the stored '&' has begin 10 and end 15, so a found span never cuts a reference in
        // two.
        Put(decoded, at, at + taken);
        at += taken;
      }
    } else {
      // Starts one byte on because this byte may itself be a '<' that opens no tag; the loop must
      // move past it.
      std::size_t end = at + 1;
      while (end < html.size() && html[end] != '<' && html[end] != '&') ++end;
      // Each byte of plain text stands for itself.
      for (std::size_t i = at; i < end;) {
        const Typographic typographic = ReadTypographic(html, i);
        if (typographic.length > 0) {
          Put(typographic.ascii, i, i + typographic.length);
          i += typographic.length;
        } else {
          Put(std::string_view(&html[i], 1), i, i + 1);
          ++i;
        }
      }
      at = end;
    }
  }
}

void VisibleTextIndex::Put(std::string_view bytes, std::size_t begin, std::size_t end) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (IsSpace(bytes[i])) {
      ++i;
      continue;
    }
    // Needed for decoded references: "&#8220;" arrives here as three bytes and is stored as one
    // plain double quote.
    const Typographic typographic = ReadTypographic(bytes, i);
    const std::string_view shown = typographic.length > 0 ? typographic.ascii : bytes.substr(i, 1);
    for (const char s : shown) {
      // The three containers grow together, which lets SpanOf use one index for all of them.
      text_.push_back(FoldAscii(s));
      begin_.push_back(static_cast<std::uint32_t>(begin));
      end_.push_back(static_cast<std::uint32_t>(end));
    }
    i += typographic.length > 0 ? typographic.length : 1;
  }
}

std::string VisibleTextIndex::Fold(std::string_view text) {
  const VisibleTextIndex index(VisibleText(text));
  return index.text_;
}

std::vector<PageSpan> VisibleTextIndex::Find(std::string_view folded, std::size_t limit) const {
  std::vector<PageSpan> found;
  // An empty text would match at every step without moving on.
  if (folded.empty()) return found;
  for (std::size_t at = FindSubstring(text_, folded, 0); at != npos && found.size() < limit;
       at = FindSubstring(text_, folded, at + folded.size())) {
    found.push_back(SpanOf(at, at + folded.size()));
  }
  return found;
}

// Works by halving, because when a beginning of some length stands in the text, every shorter one
// does too.
VisibleTextIndex::Prefix VisibleTextIndex::LongestPrefix(std::string_view folded) const {
  Prefix best;
  std::size_t low = 0;
  std::size_t high = folded.size();
  while (low < high) {
    // Rounded up so that the range shrinks: with low 3 and high 4, rounding down would try 3 again
    // without end.
    const std::size_t mid = (low + high + 1) / 2;
    const std::size_t at = FindSubstring(text_, folded.substr(0, mid), 0);
    if (at != npos) {
      low = mid;
      best = Prefix{mid, at};
    } else {
      high = mid - 1;
    }
  }
  return best;
}

// For the page "A&amp;B" the stored text is "a&b", and SpanOf(0, 2) gives the page bytes 0 to 6.
// Tags between the first and last byte fall inside the span, tags around them do not. An empty
// range, or one that starts past the text, gives an empty span.
PageSpan VisibleTextIndex::SpanOf(std::size_t begin, std::size_t end) const {
  if (begin >= text_.size() || end <= begin) return {};
  end = std::min(end, text_.size());
  return PageSpan{begin_[begin], end_[end - 1]};
}
