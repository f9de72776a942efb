/*
 * Proposes page, headline and news templates for a page whose stories stand as JSON in a script.
 * The first example is looked up in several escaped spellings, then its key and a link key from
 * the same object are read off. Each place in the script where the earlier of the two keys stands
 * counts as a story. The page template is an optional anchor followed by copies of one pattern
 * made from the page's own bytes. A step that fails ends the attempt with false, by which time
 * |out| may already hold line templates, so it means something only after true.
 */
#include "templates/script_suggestion.h"

#include <algorithm>
#include <optional>

#include "base/case_fold.h"
#include "base/utf8.h"
#include "templates/substring_search.h"
#include "templates/template_suggestion.h"
#include "templates/visible_text.h"
#include "templates/walk_anchor.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::size_t kLongestKey = 40;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// |text| as it may stand between the quotes of a JSON string: with "/" escaped or not,
// characters past ASCII as they are or as \u escapes.
std::string JsonEscaped(std::string_view text, bool slash, int unicode) {
  static constexpr char kLower[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  const char* digits = unicode == 2 ? kUpper : kLower;
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '"' || c == '\\' || (c == '/' && slash)) {
      out.push_back('\\');
      out.push_back(c);
      ++at;
      continue;
    }
    if (unicode == 0 || static_cast<unsigned char>(c) < 0x80) {
      out.push_back(c);
      ++at;
      continue;
    }
    const Utf8Step step = NextUtf8(text, at);
    at += step.length;
    const auto put = [&](char32_t unit) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(digits[(unit >> shift) & 0xF]);
    };
    // Code points past U+FFFF take two escapes, a surrogate pair: U+1F600 leaves 0xF600, which
    // gives D83D and DE00.
    if (step.code_point >= 0x10000) {
      const char32_t v = step.code_point - 0x10000;
      put(0xD800 + (v >> 10));
      put(0xDC00 + (v & 0x3FF));
    } else {
      put(step.code_point);
    }
  }
  return out;
}

// Backslashes in front of a quote pair off: after two of them the quote is a real one, after one
// or three it is part of the text.
bool Unescaped(std::string_view page, std::size_t quote) {
  std::size_t backslashes = 0;
  while (quote > backslashes && page[quote - 1 - backslashes] == '\\') ++backslashes;
  return backslashes % 2 == 0;
}

// The opening and closing quotes of the JSON string holding page[begin, end).
std::optional<std::pair<std::size_t, std::size_t>> JsonString(std::string_view page, std::size_t begin,
                                                              std::size_t end) {
  std::size_t open = begin;
  while (open > 0 && !(page[open - 1] == '"' && Unescaped(page, open - 1))) {
    // Bounds the walk back when no opening quote is near.
    if (begin - open > 2000) return std::nullopt;
    --open;
  }
  if (open == 0) return std::nullopt;
  std::size_t close = end;
  while (close < page.size() && !(page[close] == '"' && Unescaped(page, close))) ++close;
  if (close >= page.size()) return std::nullopt;
  return std::pair{open - 1, close};
}

// Where the key of the string value whose opening quote is at |quote| starts:
// "\"title\": \"" from its first quote.
std::optional<std::size_t> KeyBefore(std::string_view page, std::size_t quote) {
  std::size_t at = quote;
  while (at > 0 && IsSpace(page[at - 1])) --at;
  if (at == 0 || page[at - 1] != ':') return std::nullopt;
  --at;
  while (at > 0 && IsSpace(page[at - 1])) --at;
  if (at < 2 || page[at - 1] != '"') return std::nullopt;
  const std::size_t key_close = at - 1;
  // |at| is at least 2 here, so |key_close| is at least 1 and the subtraction cannot wrap.
  const std::size_t key_open = page.rfind('"', key_close - 1);
  if (key_open == npos || key_close - key_open > kLongestKey) return std::nullopt;
  return key_open;
}

// The key and colon of a link in the same object ("\"url\":\""), where it stands.
struct LinkKey {
  std::string Piece;
  std::size_t At = npos;
};
// The name that stands first in the object wins, not the first in the list, and only the first
// occurrence of each name is tried. Piece runs through the value's opening quote, so the value
// starts at At + Piece.size().
LinkKey FindLinkKey(std::string_view page, std::size_t object_begin, std::size_t object_end) {
  static constexpr std::string_view kNames[] = {"\"url\"", "\"link\"", "\"href\"", "\"permalink\"", "\"uri\"",
                                                "\"canonicalUrl\"", "\"canonical_url\"", "\"shareUrl\""};
  const std::string_view object = page.substr(object_begin, object_end - object_begin);
  LinkKey best;
  for (const std::string_view name : kNames) {
    const std::size_t found = object.find(name);
    if (found == npos) continue;
    std::size_t value = found + name.size();
    while (value < object.size() && (IsSpace(object[value]) || object[value] == ':')) ++value;
    // A value that is not a string, such as null or a nested object, gives no link.
    if (value >= object.size() || object[value] != '"') continue;
    if (best.At == npos || object_begin + found < best.At) {
      best.Piece = std::string(object.substr(found, value + 1 - found));
      best.At = object_begin + found;
    }
  }
  return best;
}

}  // namespace

std::size_t FindAsJson(std::string_view page, std::string_view text, std::size_t& length) {
  // Offsets found in the folded copy are used on |page| itself, which relies on folding to keep
  // every byte in its place.
  const std::string folded_page = FoldAscii(page);
  std::size_t best = npos;
  for (const bool slash : {false, true}) {
    for (const int unicode : {0, 1, 2}) {
      const std::string escaped = FoldAscii(JsonEscaped(text, slash, unicode));
      const std::size_t at = FindSubstring(folded_page, escaped, 0);
      // npos is the largest value, so a spelling that is not found never wins; |length| is set
      // only along with a real hit.
      if (at < best) {
        best = at;
        length = escaped.size();
      }
    }
  }
  return best;
}

bool SuggestFromScript(std::string_view page, const std::vector<std::string>& examples, TemplateSuggestion& out) {
  // Only the first example is used, and the list must not be empty.
  const std::string visible = VisibleText(examples.front());
  if (visible.empty()) return false;
  std::size_t length = 0;
  const std::size_t begin = FindAsJson(page, visible, length);
  if (begin == npos) return false;
  const auto string = JsonString(page, begin, begin + length);
  if (!string) return false;
  const auto key = KeyBefore(page, string->first);
  if (!key) return false;
  const std::string text_key(page.substr(*key, string->first + 1 - *key));

  // The stories are the objects of the same script that hold the same key.
  const std::size_t script_begin = page.rfind("<script", *key);
  std::size_t script_end = FindSubstring(page, "</script", string->second);
  if (script_end == npos) script_end = page.size();
  // The object is taken as the stretch between the nearest braces around the key and its value,
  // without counting nesting; a link beyond either brace is not seen.
  const std::size_t object_begin = page.rfind('{', *key);
  const std::size_t object_end = FindByte(page, '}', string->second);
  LinkKey link;
  if (object_begin != npos && object_end != npos) link = FindLinkKey(page, object_begin, object_end + 1);
  if (!Writable(text_key) || !Writable(link.Piece)) return false;

  // The pattern has to name the two keys in the order the page has them, and that order also
  // decides which field is the link.
  const bool link_first = link.At != npos && link.At < *key;
  const std::string& first_key = link_first ? link.Piece : text_key;
  const std::size_t example_at = link_first ? link.At : *key;
  std::vector<std::size_t> places;
  const std::size_t from = script_begin == npos ? 0 : script_begin;
  // The search is for exact bytes: an object that puts other blanks around the colon is not
  // counted.
  for (std::size_t at = FindSubstring(page, first_key, from); at != npos && at < script_end;
       at = FindSubstring(page, first_key, at + first_key.size())) {
    places.push_back(at);
  }
  // The example's own place must be among the stories, or the pattern would not stand for it.
  if (places.empty() || std::find(places.begin(), places.end(), example_at) == places.end()) return false;

  // Between two values that stand close, the page's own bytes (",\"url\":\""); after
  // the last, its quote and the byte after it: a quote escaped inside a value ends
  // neither.
  const auto closing = [&](std::size_t quote) {
    return std::string(page.substr(quote, quote + 1 < page.size() ? 2 : 1));
  };
  const auto value_end = [&](std::size_t value) -> std::size_t {
    // |value| is just past its opening quote, so the walk back in JsonString stops at once and
    // only the closing quote is searched for.
    const auto found = JsonString(page, value, value);
    return found ? found->second : npos;
  };
  std::string pattern;
  if (link.At == npos) {
    pattern = text_key + "%i" + closing(string->second) + "%s";
    out.HeadlineTemplate = "%n1%";
    out.NewsTemplate = "%n1%";
  } else {
    const std::size_t link_value = link.At + link.Piece.size();
    const std::size_t link_end = value_end(link_value);
    if (link_end == npos) return false;
    const std::size_t first_end = link_first ? link_end : string->second;
    const std::size_t second_value = link_first ? string->first + 1 : link_value;
    const std::size_t second_end = link_first ? string->second : link_end;
    const std::string& second_key = link_first ? text_key : link.Piece;
    // Up to 48 bytes from the first closing quote to the second value are copied as they stand; a
    // longer gap becomes "%s". An object {"title":"A","url":"/a"} gives the pattern
    // "title":"%i","url":"%i"}%s.
    const std::string between = second_value > first_end && second_value - first_end <= kLongestKey + 8
                                    ? std::string(page.substr(first_end, second_value - first_end))
                                    : closing(first_end) + "%s" + second_key;
    if (!Writable(between)) return false;
    pattern = first_key + "%i" + between + "%i" + closing(second_end) + "%s";
    out.HeadlineTemplate = link_first ? "<a href=\"%u1%\">%n2%</a>" : "<a href=\"%u2%\">%n1%</a>";
    out.NewsTemplate = link_first ? "%n2%" : "%n1%";
  }
  // If the first key also stands before the first story, the pattern alone could start there. The
  // last such place goes to WalkAnchor for a text to put in front, and without one the attempt
  // ends.
  const std::size_t previous = FindSubstring(page, first_key, 0) < places.front()
                                   ? page.rfind(first_key, places.front() - 1)
                                   : npos;
  std::string anchor;
  if (previous != npos) {
    const std::optional<std::string> found = WalkAnchor(page, places.front(), previous, '"');
    if (!found) return false;
    anchor = *found;
  }
  out.Stories = places.size();
  // More copies than stories, by 5 or by a quarter rounded up, whichever is larger: 10 stories
  // give 15 copies, 40 give 50.
  out.Copies = out.Stories + std::max<std::size_t>(5, (out.Stories + 3) / 4);
  out.Links = link.At != npos;
  out.FromScript = true;
  out.PageTemplate = anchor.empty() ? "" : anchor + "%s";
  for (std::size_t i = 0; i < out.Copies; ++i) out.PageTemplate += pattern;
  if (out.Links) {
    const std::size_t value = link.At + link.Piece.size();
    // Judged by the example's link alone: a backslash right after "http:" or "https:", or at the
    // start before a slash, shows that slashes are escaped.
    if (page.compare(value, 6, "http:\\") == 0 || page.compare(value, 7, "https:\\") == 0 ||
        page.compare(value, 2, "\\/") == 0) {
      out.LeftOut.push_back({out.Stories, "the links",
                             "the JSON writes their slashes as \\/, which the headlines keep as written"});
    }
  }
  return true;
}
