#include "templates/template_matching.h"

#include <bit>

#include "templates/substring_search.h"

namespace {

constexpr char kMarker = '%';
constexpr char kEnd = '\0';  // directive: the template has ended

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

}  // namespace

FieldList MatchFields(std::string_view page, std::string_view page_template) {
  FieldList fields;
  fields.reserve(CaptureBound(page_template));
  PageTemplateReader pieces(page_template);
  std::size_t text_position = 0;
  char governing = 's';  // the start of the template counts as a skip
  for (;;) {
    const PagePiece piece = pieces.Next();
    std::string_view span;
    if (text_position < page.size()) {
      std::size_t occurrence = page.size();  // a template ending in a directive takes the rest
      if (!piece.Text.empty() || piece.Directive != kEnd) {
        occurrence = FindSubstring(page, piece.Text, text_position);
        if (occurrence == std::string_view::npos) occurrence = page.size();
      }
      span = page.substr(text_position, occurrence - text_position);
      text_position = occurrence;
    }
    text_position += piece.Text.size();
    if (governing == 'i') fields.push_back(span);
    if (piece.Directive == kEnd) break;
    governing = piece.Directive;
  }
  return fields;
}
