#include "templates/missing_example.h"

#include <algorithm>
#include <cctype>

#include "templates/script_suggestion.h"
#include "templates/substring_search.h"
#include "templates/visible_text.h"
#include "templates/visible_text_index.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;

// A page that shows hardly any text of its own and carries far more script.
bool BuiltByScript(const VisibleTextIndex& index) {
  return index.Text().size() < 2048 && index.ScriptBytes() > 8 * index.Text().size() + 4096;
}

// Small letters for the capitals outside A-Z that take two bytes: Latin-1, Latin
// Extended-A, Greek and Cyrillic. Enough to tell that a text differs only in case.
std::string LowerWide(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    const auto lead = static_cast<unsigned char>(out[i]);
    if (lead < 0xC3 || lead > 0xD4) continue;
    const auto next = static_cast<unsigned char>(out[i + 1]);
    if ((next & 0xC0) != 0x80) continue;
    unsigned code = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
    if ((code >= 0xC0 && code <= 0xDE && code != 0xD7) || (code >= 0x391 && code <= 0x3A9) ||
        (code >= 0x410 && code <= 0x42F)) {
      code += 0x20;
    } else if (code >= 0x400 && code <= 0x40F) {
      code += 0x50;
    } else if (code >= 0x100 && code < 0x17F && code % 2 == 0) {
      code += 1;
    } else {
      continue;
    }
    out[i] = static_cast<char>(0xC0 | (code >> 6));
    out[i + 1] = static_cast<char>(0x80 | (code & 0x3F));
    ++i;
  }
  return out;
}

// The visible text of the page from |begin| (into the index's text) for |length| bytes
// of it, no further than the element it starts in (nor past a tag that breaks the line),
// and on to the end of the word where it stops.
std::string ShownFrom(std::string_view page, const VisibleTextIndex& index, std::size_t begin, std::size_t length) {
  const std::size_t end = std::min(begin + length, index.Text().size());
  const PageSpan span = index.SpanOf(begin, end);
  std::size_t stop = span.End;
  // An end tag of an element that was open before the text started ends it too.
  int depth = 0;
  for (std::size_t lt = FindByte(page, '<', span.Begin); lt != npos && lt < span.End;
       lt = FindByte(page, '<', lt + 1)) {
    const bool closing = lt + 1 < page.size() && page[lt + 1] == '/';
    const std::size_t name = lt + (closing ? 2 : 1);
    std::size_t name_end = name;
    while (name_end < page.size() && std::isalnum(static_cast<unsigned char>(page[name_end]))) ++name_end;
    if (name_end == name) continue;
    const std::string_view tag = page.substr(name, name_end - name);
    if (tag == "img" || tag == "input" || tag == "wbr" || tag == "IMG") continue;  // they close nothing
    if ((closing && depth == 0) || BreaksTheLine(tag)) {
      stop = lt;
      break;
    }
    depth += closing ? -1 : 1;
  }
  while (stop < page.size() && page[stop] != '<' && page[stop] != ' ' && page[stop] != '\n' && page[stop] != '\t')
    ++stop;
  return VisibleText(page.substr(span.Begin, stop - span.Begin));
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

MissingExample ExplainMissingExample(std::string_view page, const VisibleTextIndex& index, std::string_view example) {
  MissingExample missing;
  const std::string folded = VisibleTextIndex::Fold(example);
  const std::string& text = index.Text();
  if (BuiltByScript(index)) {
    missing.Reason = "the page is built by JavaScript: it shows " + std::to_string(text.size()) +
                     " letters of its own and holds " + std::to_string(index.ScriptBytes()) + " bytes of <script>";
    std::size_t length = 0;
    const std::size_t at = FindAsJson(page, VisibleText(example), length);
    if (at != npos) {
      const std::size_t script = page.rfind("<script", at);
      std::size_t line = 1;
      for (std::size_t i = 0; i < at; ++i) line += page[i] == '\n' ? 1 : 0;
      missing.Reason += "; the <script>" +
                        std::string(script != npos ? " that starts at byte " + std::to_string(script) : "") +
                        " holds the example as JSON (line " + std::to_string(line) + ") but not as a key of an object";
    }
    return missing;
  }
  const std::size_t wide = FindSubstring(LowerWide(text), LowerWide(folded), 0);
  if (wide != npos) {
    missing.Nearest = ShownFrom(page, index, wide, folded.size());
    missing.Reason = "the case differs: the page writes a letter outside A-Z in the other case";
    return missing;
  }
  VisibleTextIndex::Prefix prefix = index.LongestPrefix(folded);
  // A whole character: a prefix that ends inside one says nothing.
  while (prefix.Length > 0 && (static_cast<unsigned char>(folded[prefix.Length]) & 0xC0) == 0x80) --prefix.Length;
  if (prefix.Length > 0) prefix.At = FindSubstring(text, std::string_view(folded).substr(0, prefix.Length), 0);
  if (prefix.Length == 0) {
    missing.Reason = "no part of it stands in the page";
    return missing;
  }
  missing.Nearest = ShownFrom(page, index, prefix.At, folded.size());
  const PageSpan shown = index.SpanOf(prefix.At, prefix.At + prefix.Length);
  const std::size_t stop = prefix.At + prefix.Length;
  const PageSpan before = index.SpanOf(stop - 1, stop);
  const PageSpan after = index.SpanOf(stop, stop + 1);
  const std::string start = VisibleText(page.substr(shown.Begin, before.End - shown.Begin));
  if (stop < text.size() && FindByte(page.substr(before.End, after.Begin - before.End), '<', 0) != npos) {
    missing.Reason = "the text is split by a tag: the page's text breaks off after " + Quoted(start) +
                     ", so the rest stands in another element (the example may run over two stories)";
    return missing;
  }
  missing.Reason = "only " + Quoted(start) + " stands in the page; it goes on differently there";
  return missing;
}
