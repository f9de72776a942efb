#include "templates/missing_example.h"

#include <algorithm>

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

// The same letter in another case, outside A-Z: Latin-1, Greek and Cyrillic capitals
// differ from their small letters in one bit of the last byte, or in the lead byte.
bool OtherCase(std::string_view a, std::string_view b) {
  if (a.size() < 2 || b.size() < 2) return false;
  const auto x0 = static_cast<unsigned char>(a[0]), x1 = static_cast<unsigned char>(a[1]);
  const auto y0 = static_cast<unsigned char>(b[0]), y1 = static_cast<unsigned char>(b[1]);
  if (x0 < 0xC3 || x0 > 0xD4 || y0 < 0xC3 || y0 > 0xD4) return false;
  const unsigned x = ((x0 & 0x1Fu) << 6) | (x1 & 0x3Fu);
  const unsigned y = ((y0 & 0x1Fu) << 6) | (y1 & 0x3Fu);
  const unsigned low = std::min(x, y);
  const unsigned high = std::max(x, y);
  if (high - low == 0x20) return (low >= 0xC0 && low < 0xDF) || (low >= 0x391 && low < 0x3AA) || (low >= 0x410 && low < 0x430);
  if (high - low == 0x50) return low >= 0x400 && low < 0x410;  // Ѐ-Џ
  if (high - low == 1) return low >= 0x100 && low < 0x17F && low % 2 == 0;  // Latin Extended-A pairs
  return false;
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
      missing.Reason += "; the <script>" + std::string(script != npos ? " that starts at byte " + std::to_string(script) : "") +
                        " holds the example as JSON (line " + std::to_string(line) + ") but not as a key of an object";
    }
    return missing;
  }
  const VisibleTextIndex::Prefix prefix = index.LongestPrefix(folded);
  if (prefix.Length == 0) {
    missing.Reason = "no part of it stands in the page";
    return missing;
  }
  // The page's text from that place, as long as the example.
  const PageSpan shown = index.SpanOf(prefix.At, std::min(prefix.At + folded.size(), text.size()));
  missing.Nearest = VisibleText(page.substr(shown.Begin, shown.End - shown.Begin));
  const std::size_t stop = prefix.At + prefix.Length;
  const std::string_view rest(folded.data() + prefix.Length, folded.size() - prefix.Length);
  if (stop < text.size() && OtherCase(std::string_view(text).substr(stop), rest)) {
    missing.Reason = "the case differs: the page writes a letter after " +
                     Quoted(VisibleText(page.substr(shown.Begin, index.SpanOf(prefix.At, stop).End - shown.Begin))) +
                     " in the other case";
    return missing;
  }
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
