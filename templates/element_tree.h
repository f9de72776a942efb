#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One element of a page: where its tags stand and what tells it from its neighbours.
struct PageElement {
  std::string Name;         // A-Z folded
  std::string_view Class;   // the class attribute's value as written, or empty
  std::size_t OpenBegin = 0;   // the '<' of its start tag
  std::size_t OpenEnd = 0;     // after that tag's '>': where its content starts
  std::size_t CloseBegin = 0;  // where its content ends: its end tag, or the tag that
  std::size_t CloseEnd = 0;    // ended it unwritten (both the same then)
  std::int32_t Parent = -1;
};

// The elements of a page nested about as a browser nests them, from one pass over its
// tags: comments and the text of scripts, style sheets and text areas hold none; an end
// tag closes the nearest open element of its name and those inside it, and one that
// matches none is passed over; a list item, a cell, a row, a paragraph or an option ends
// the open one of its kind, as browsers imply. Enough to tell the stories of a list from
// the menus around it, not a full parser.
class ElementTree {
 public:
  explicit ElementTree(std::string_view page);

  // In the order their start tags stand in the page.
  const std::vector<PageElement>& Elements() const { return elements_; }
  const PageElement& operator[](std::int32_t index) const { return elements_[static_cast<std::size_t>(index)]; }

  // The innermost element whose start tag, content or end tag holds |at|, or -1.
  std::int32_t Innermost(std::size_t at) const;
  // The innermost element that holds all of [begin, end), or -1.
  std::int32_t Holding(std::size_t begin, std::size_t end) const;

 private:
  std::vector<PageElement> elements_;
};

// The value of attribute |name| in the start tag |tag| ("<a href=...>"), as offsets into
// the tag: [begin, end), and the quote that encloses it ('\0' when unquoted).
struct AttributeValue {
  std::size_t Begin = 0;
  std::size_t End = 0;
  char Quote = '\0';
};
bool FindAttribute(std::string_view tag, std::string_view name, AttributeValue& value);
