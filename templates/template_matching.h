#pragma once

#include <bit>
#include <cstddef>
#include <string_view>
#include <vector>

#include "templates/substring_search.h"

// Fields are pieces of the page they were cut from: valid while that page lives.
using FieldList = std::vector<std::string_view>;

// Walks |page| once with the page template: literal pieces separated by "%i" (capture)
// and "%s" (skip). Yields exactly one field per "%i", in template order.
FieldList MatchFields(std::string_view page, std::string_view page_template);

// One piece of a page template: its literal text and the directive after it.
struct PagePiece {
  std::string_view Text;
  std::size_t Offset = 0;  // in the template
  char Directive = '\0';   // 'i' capture, 's' skip, or '\0' where the template ends
};

// Reads a page template piece by piece, as MatchFields does. A marker is a directive only
// before "i" or "s", or as the template's last character, which ends it. Before anything
// else it is literal text together with the character after it, so "%%i" is the text
// "%%i" and a piece can hold a page's own percent signs.
class PageTemplateReader {
 public:
  explicit PageTemplateReader(std::string_view page_template) : template_(page_template) {}

  // The next piece; none follows the one whose Directive is '\0'.
  PagePiece Next();

 private:
  // The next marker at or after |from|, or the template's size; found from a mask of
  // 64 template bytes at a time, as pieces are a few bytes long.
  std::size_t NextMarker(std::size_t from);

  std::string_view template_;
  std::size_t position_ = 0;
  std::size_t window_ = ~std::size_t{0};
  unsigned long long mask_ = 0;
};

// Inline: the walk reads a piece for every search it makes.
inline std::size_t PageTemplateReader::NextMarker(std::size_t from) {
  while (from < template_.size()) {
    const std::size_t window = from & ~std::size_t{63};
    if (window != window_) {
      window_ = window;
      mask_ = ByteMask64(template_.data() + window, template_.size() - window, '%');
    }
    const unsigned long long ahead = mask_ & (~0ull << (from - window));
    if (ahead != 0) return window + static_cast<std::size_t>(std::countr_zero(ahead));
    from = window + 64;
  }
  return template_.size();
}

inline PagePiece PageTemplateReader::Next() {
  std::size_t marker = NextMarker(position_);
  char directive = '\0';
  // A pair that is literal text is stepped over: its second character starts nothing.
  for (; marker < template_.size(); marker = NextMarker(marker + 2)) {
    if (marker + 1 == template_.size()) break;
    const char next = template_[marker + 1];
    if (next == 'i' || next == 's') {
      directive = next;
      break;
    }
  }
  const PagePiece piece{template_.substr(position_, marker - position_), position_, directive};
  position_ = marker + 2;
  return piece;
}
