#include "engine/template_matching.h"

namespace {

constexpr char kMarker = '%';
constexpr char kEnd = '\0';  // directive: the template has ended

// A marker is a directive only before "i" or "s", or as the template's last character.
// Before anything else it is literal text together with the character after it, so
// "%%i" is the text "%%i" and a piece can hold a page's own percent signs.
struct PageTemplateScanner {
  std::string_view page;
  std::string_view tmpl;
  std::size_t text_position = 0;
  std::size_t template_position = 0;

  // Reads the next piece and the directive after it, then returns the span of page
  // text that the piece closes.
  std::string_view Step(char& directive) {
    std::size_t marker = template_position;
    directive = kEnd;
    for (; marker < tmpl.size(); ++marker) {
      if (tmpl[marker] != kMarker) continue;
      if (marker + 1 == tmpl.size()) break;
      const char next = tmpl[marker + 1];
      if (next == 'i' || next == 's') {
        directive = next;
        break;
      }
      ++marker;  // the pair is literal text; its second character starts nothing
    }
    const std::string_view piece = tmpl.substr(template_position, marker - template_position);
    template_position = marker + 2;

    std::size_t occurrence = text_position;
    if (text_position < page.size()) {
      if (piece.empty() && directive == kEnd) {
        occurrence = page.size();  // a template ending in a directive takes the rest
      } else {
        occurrence = page.find(piece, text_position);
        if (occurrence == std::string_view::npos) occurrence = page.size();
      }
    }
    std::string_view span;
    if (text_position < page.size()) span = page.substr(text_position, occurrence - text_position);
    text_position = occurrence + piece.size();
    return span;
  }
};

}  // namespace

FieldList MatchFields(std::string_view page, std::string_view page_template) {
  FieldList fields;
  PageTemplateScanner scanner{page, page_template};
  char previous = 's';  // the start of the template counts as a skip
  while (previous != kEnd) {
    const char governing = previous;
    const std::string_view span = scanner.Step(previous);
    if (governing == 'i') fields.emplace_back(span);
  }
  return fields;
}
