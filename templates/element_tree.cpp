/*
 * Turns a page into a flat list of elements in one forward pass, with a stack of indexes for those
 * still open. A start tag first closes what it implies, then takes the top of the stack as its
 * parent; an end tag, an implied end or the page's end fills in the close offsets. Parents
 * therefore stand before their children and the list is sorted by start offset. The lookups by
 * position rely on both: they find the last start tag at or before a position and climb the parent
 * links from there.
 */
#include "templates/element_tree.h"

#include <algorithm>

#include "base/case_fold.h"
#include "templates/substring_search.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Expects a name already folded to small letters. These elements are never pushed on the open
// stack, so nothing becomes their child.
bool IsVoid(std::string_view name) {
  static constexpr std::string_view kVoid[] = {"area", "base", "br",   "col",   "embed",  "hr",    "img",  "input",
                                               "link", "meta", "param", "source", "track", "wbr", "keygen", "frame"};
  return std::find(std::begin(kVoid), std::end(kVoid), name) != std::end(kVoid);
}

// Elements whose content is text up to their end tag.
bool IsRawText(std::string_view name) {
  return name == "script" || name == "style" || name == "textarea" || name == "title" || name == "xmp";
}

// Where the start tag whose name ends at |from| ends: after its '>' (quoted values may
// hold one), or the page's end.
std::size_t TagEnd(std::string_view page, std::size_t from) {
  std::size_t at = from;
  while (at < page.size()) {
    const char c = page[at];
    if (c == '>') return at + 1;
    // Only a quote that follows '=' opens a value, so a stray quote elsewhere in the tag cannot
    // hide its '>'.
    if (c == '=') {
      ++at;
      while (at < page.size() && IsSpace(page[at])) ++at;
      if (at < page.size() && (page[at] == '"' || page[at] == '\'')) {
        const std::size_t close = FindByte(page, page[at], at + 1);
        if (close == npos) return page.size();
        at = close + 1;
        continue;
      }
      // No step forward here: the character after '=' may itself be the '>' that ends the tag.
      continue;
    }
    ++at;
  }
  return page.size();
}

// The open elements whose end a new |name| implies, and the elements that bound the
// search for them: a list item ends the previous one of its list, not one further out.
struct ImpliedEnd {
  std::string_view name;
  std::string_view ends[2];
  std::string_view bounds[4];
};
// The constructor stops at the first row for a name, so each name needs all its ends in one row. A
// second td in a row closes the first, but in a table nested in a cell the inner "tr" stops the
// search before the outer td. Empty strings only fill up the arrays.
constexpr ImpliedEnd kImpliedEnds[] = {
    {"li", {"li", ""}, {"ul", "ol", "menu", ""}},
    {"dt", {"dt", "dd"}, {"dl", "", "", ""}},
    {"dd", {"dt", "dd"}, {"dl", "", "", ""}},
    {"tr", {"tr", ""}, {"table", "tbody", "thead", "tfoot"}},
    {"td", {"td", "th"}, {"tr", "table", "", ""}},
    {"th", {"td", "th"}, {"tr", "table", "", ""}},
    {"option", {"option", ""}, {"select", "datalist", "optgroup", ""}},
    // A link inside a link is never made: the new one ends the old.
    {"a", {"a", ""}, {"td", "th", "table", ""}},
};

// Block elements that end an open paragraph.
bool EndsParagraph(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {"address", "article", "aside", "blockquote", "div", "dl", "fieldset",
                                                 "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header",
                                                 "hr", "main", "nav", "ol", "p", "pre", "section", "table", "ul"};
  return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

}  // namespace

// Names compare without regard to case, the first of two equal attributes wins, and |value| is
// untouched when the result is false. In the tag <a href="x">, "href" gives Begin 9, End 10 and
// the double quote.
bool FindAttribute(std::string_view tag, std::string_view name, AttributeValue& value) {
  std::size_t at = 1;
  while (at < tag.size() && !IsSpace(tag[at]) && tag[at] != '>' && tag[at] != '/') ++at;  // the tag's name
  while (at < tag.size()) {
    while (at < tag.size() && (IsSpace(tag[at]) || tag[at] == '/')) ++at;
    if (at >= tag.size() || tag[at] == '>') return false;
    const std::size_t name_begin = at;
    while (at < tag.size() && !IsSpace(tag[at]) && tag[at] != '=' && tag[at] != '>' && tag[at] != '/') ++at;
    const std::string_view attribute = tag.substr(name_begin, at - name_begin);
    while (at < tag.size() && IsSpace(tag[at])) ++at;
    // An attribute without '=' counts as present with an empty value; the loop goes on from the
    // next name, already reached.
    if (at >= tag.size() || tag[at] != '=') {
      if (CaseFoldCompare(attribute, name) == 0) {
        value = AttributeValue{at, at, '\0'};
        return true;
      }
      continue;
    }
    ++at;
    while (at < tag.size() && IsSpace(tag[at])) ++at;
    AttributeValue found;
    if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) {
      found.Quote = tag[at];
      const std::size_t close = tag.find(tag[at], at + 1);
      found.Begin = at + 1;
      // A quote that never closes makes the value run to the end of the tag.
      found.End = close == npos ? tag.size() : close;
      at = close == npos ? tag.size() : close + 1;
    } else {
      // An unquoted value may hold '/', so href=/a/b gives "/a/b" whole.
      found.Begin = at;
      while (at < tag.size() && !IsSpace(tag[at]) && tag[at] != '>') ++at;
      found.End = at;
    }
    if (CaseFoldCompare(attribute, name) == 0) {
      value = found;
      return true;
    }
  }
  return false;
}

ElementTree::ElementTree(std::string_view page) {
  elements_.reserve(page.size() / 40);
  // Indexes rather than pointers, because |elements_| may move its contents as it grows.
  std::vector<std::int32_t> open;
  // Ends every open element at |depth| or deeper with the same offsets: when a div closes over an
  // open b, both end at the div's end tag.
  const auto close_at = [&](std::size_t depth, std::size_t begin, std::size_t end) {
    while (open.size() > depth) {
      PageElement& element = elements_[static_cast<std::size_t>(open.back())];
      element.CloseBegin = begin;
      element.CloseEnd = end;
      open.pop_back();
    }
  };
  // The depth of the nearest open element named one of |names| above every one of
  // |bounds|; npos when there is none.
  const auto find_open = [&](const std::string_view* names, std::size_t name_count, const std::string_view* bounds,
                             std::size_t bound_count) -> std::size_t {
    for (std::size_t i = open.size(); i-- > 0;) {
      const std::string& name = elements_[static_cast<std::size_t>(open[i])].Name;
      for (std::size_t n = 0; n < name_count; ++n) {
        if (!names[n].empty() && name == names[n]) return i;
      }
      for (std::size_t b = 0; b < bound_count; ++b) {
        if (!bounds[b].empty() && name == bounds[b]) return npos;
      }
    }
    return npos;
  };

  std::size_t at = FindByte(page, '<', 0);
  while (at != npos && at < page.size()) {
    if (page.compare(at, 4, "<!--") == 0) {
      const std::size_t end = FindSubstring(page, "-->", at + 4);
      at = end == npos ? npos : FindByte(page, '<', end + 3);
      continue;
    }
    if (at + 1 >= page.size()) break;
    const char next = page[at + 1];
    if (next == '!' || next == '?') {
      const std::size_t end = FindByte(page, '>', at + 2);
      at = end == npos ? npos : FindByte(page, '<', end + 1);
      continue;
    }
    const bool closing = next == '/';
    const std::size_t name_begin = at + (closing ? 2 : 1);
    // A '<' with no letter after it is text, as in "a < 3", so the search resumes one byte on.
    if (name_begin >= page.size() || !IsLetter(page[name_begin])) {
      at = FindByte(page, '<', at + 1);
      continue;
    }
    std::size_t name_end = name_begin;
    while (name_end < page.size() && !IsSpace(page[name_end]) && page[name_end] != '>' && page[name_end] != '/') {
      ++name_end;
    }
    std::string name = FoldAscii(page.substr(name_begin, name_end - name_begin));
    const std::size_t tag_end = closing ? [&] {
      const std::size_t gt = FindByte(page, '>', name_end);
      return gt == npos ? page.size() : gt + 1;
    }()
                                        : TagEnd(page, name_end);
    if (closing) {
      const std::string_view names[] = {name};
      // An end tag has no bounds: it closes the nearest element of its name, however many others
      // are open inside it.
      const std::size_t depth = find_open(names, 1, nullptr, 0);
      if (depth != npos) close_at(depth, at, tag_end);
      at = FindByte(page, '<', tag_end);
      continue;
    }

    for (const ImpliedEnd& implied : kImpliedEnds) {
      if (implied.name != name) continue;
      const std::size_t depth = find_open(implied.ends, 2, implied.bounds, 4);
      if (depth != npos) close_at(depth, at, at);
      break;
    }
    // Only a paragraph on top of the stack ends. With a b open inside the p, a new div becomes a
    // child of the b.
    if (!open.empty() && EndsParagraph(name) && elements_[static_cast<std::size_t>(open.back())].Name == "p") {
      close_at(open.size() - 1, at, at);
    }

    PageElement element;
    element.OpenBegin = at;
    element.OpenEnd = tag_end;
    // Final for a leaf, which has no content; for the others it holds only until their end is
    // known.
    element.CloseBegin = element.CloseEnd = tag_end;
    // Must follow the implied ends above: a second li then gets the list as its parent, not the
    // first li.
    element.Parent = open.empty() ? -1 : open.back();
    const std::string_view tag = page.substr(at, tag_end - at);
    AttributeValue class_value;
    if (FindAttribute(tag, "class", class_value)) {
      // A view into |page|, so the page's text must outlive the tree.
      element.Class = page.substr(at + class_value.Begin, class_value.End - class_value.Begin);
    }
    element.Name = std::move(name);
    const bool self_closing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
    const bool leaf = IsVoid(element.Name) || self_closing;
    const bool raw = !leaf && IsRawText(element.Name);
    const auto index = static_cast<std::int32_t>(elements_.size());
    elements_.push_back(std::move(element));
    at = tag_end;
    if (leaf) {
      at = FindByte(page, '<', at);
      continue;
    }
    if (raw) {
      // Its text runs to its own end tag, whatever it holds.
      PageElement& element_ref = elements_.back();
      const std::string end_tag = "</" + element_ref.Name;
      std::size_t end = at;
      for (;;) {
        end = FindSubstring(page, "</", end);
        // Case is ignored, so "</SCRIPT" ends a script, and a "</" before another name is stepped
        // over as text.
        if (end == npos || CaseFoldCompare(page.substr(end, end_tag.size()), end_tag) == 0) break;
        end += 2;
      }
      if (end == npos) {
        element_ref.CloseBegin = element_ref.CloseEnd = page.size();
        at = npos;
      } else {
        const std::size_t gt = FindByte(page, '>', end);
        element_ref.CloseBegin = end;
        element_ref.CloseEnd = gt == npos ? page.size() : gt + 1;
        at = FindByte(page, '<', element_ref.CloseEnd);
      }
      continue;
    }
    open.push_back(index);
    at = FindByte(page, '<', at);
  }
  // Without this, elements still open would keep their provisional end right after the start tag,
  // and lookups in their content would miss them.
  close_at(0, page.size(), page.size());
}

// The candidate is the last element that starts at or before |at|; if it has already ended, only
// its ancestors can hold the position. For text after a closed li but still inside its ul, the li
// is the candidate and one climb gives the ul. Before the first element the index is -1 at once.
std::int32_t ElementTree::Innermost(std::size_t at) const {
  const auto after =
      std::upper_bound(elements_.begin(), elements_.end(), at,
                       [](std::size_t position, const PageElement& e) { return position < e.OpenBegin; });
  auto index = static_cast<std::int32_t>(after - elements_.begin()) - 1;
  while (index >= 0 && at >= (*this)[index].CloseEnd) index = (*this)[index].Parent;
  return index;
}

// |end| is exclusive, so an element that closes exactly there still holds the range; hence '>'
// where Innermost has '>='.
std::int32_t ElementTree::Holding(std::size_t begin, std::size_t end) const {
  std::int32_t index = Innermost(begin);
  while (index >= 0 && end > (*this)[index].CloseEnd) index = (*this)[index].Parent;
  return index;
}
