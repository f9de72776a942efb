#include "engine/template_matching.h"

#include <bit>

#include "engine/substring_search.h"

namespace {

constexpr char kMarker = '%';
constexpr char kEnd = '\0';  // directive: the template has ended

// Finds the template's markers from a mask of 64 template bytes at a time: pieces are a
// few bytes long, so one mask serves several of them.
class MarkerFinder {
 public:
  explicit MarkerFinder(std::string_view tmpl) : tmpl_(tmpl) {}

  // The next marker at or after |from|, or the template's size.
  std::size_t Next(std::size_t from) {
    while (from < tmpl_.size()) {
      const std::size_t window = from & ~std::size_t{63};
      if (window != window_) {
        window_ = window;
        mask_ = ByteMask64(tmpl_.data() + window, tmpl_.size() - window, kMarker);
      }
      const unsigned long long ahead = mask_ & (~0ull << (from - window));
      if (ahead != 0) return window + static_cast<std::size_t>(std::countr_zero(ahead));
      from = window + 64;
    }
    return tmpl_.size();
  }

 private:
  std::string_view tmpl_;
  std::size_t window_ = ~std::size_t{0};
  unsigned long long mask_ = 0;
};

// At least the number of "%i" directives: every "%i" of the text, some of which may be
// literal ("%%i"). Found 64 bytes at a time, to size the field list once.
std::size_t CaptureBound(std::string_view tmpl) {
  std::size_t count = 0;
  unsigned long long carry = 0;  // a marker at the end of the previous stretch
  for (std::size_t at = 0; at < tmpl.size(); at += 64) {
    const unsigned long long markers = ByteMask64(tmpl.data() + at, tmpl.size() - at, kMarker);
    const unsigned long long letters = ByteMask64(tmpl.data() + at, tmpl.size() - at, 'i');
    count += static_cast<std::size_t>(std::popcount(((markers << 1) | carry) & letters));
    carry = markers >> 63;
  }
  return count;
}

// A marker is a directive only before "i" or "s", or as the template's last character.
// Before anything else it is literal text together with the character after it, so
// "%%i" is the text "%%i" and a piece can hold a page's own percent signs.
struct PageTemplateScanner {
  std::string_view page;
  std::string_view tmpl;
  MarkerFinder markers{tmpl};
  std::size_t text_position = 0;
  std::size_t template_position = 0;

  // Reads the next piece and the directive after it, then returns the span of page
  // text that the piece closes.
  std::string_view Step(char& directive) {
    std::size_t marker = markers.Next(template_position);
    directive = kEnd;
    // A pair that is literal text is stepped over: its second character starts nothing.
    for (; marker < tmpl.size(); marker = markers.Next(marker + 2)) {
      if (marker + 1 == tmpl.size()) break;
      const char next = tmpl[marker + 1];
      if (next == 'i' || next == 's') {
        directive = next;
        break;
      }
    }
    const std::string_view piece = tmpl.substr(template_position, marker - template_position);
    template_position = marker + 2;

    if (text_position >= page.size()) {
      text_position += piece.size();
      return {};
    }
    std::size_t occurrence = page.size();  // a template ending in a directive takes the rest
    if (!piece.empty() || directive != kEnd) {
      occurrence = FindSubstring(page, piece, text_position);
      if (occurrence == std::string_view::npos) occurrence = page.size();
    }
    const std::string_view span = page.substr(text_position, occurrence - text_position);
    text_position = occurrence + piece.size();
    return span;
  }
};

}  // namespace

FieldList MatchFields(std::string_view page, std::string_view page_template) {
  FieldList fields;
  fields.reserve(CaptureBound(page_template));
  PageTemplateScanner scanner{page, page_template};
  char previous = 's';  // the start of the template counts as a skip
  while (previous != kEnd) {
    const char governing = previous;
    const std::string_view span = scanner.Step(previous);
    if (governing == 'i') fields.push_back(span);
  }
  return fields;
}
