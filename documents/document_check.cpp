/*
 * Looks for a reason a document cannot be used and reports it with its byte offset. CheckDocument
 * chooses by the path's extension: XML paths go to XmlReader, others get only a walk over their
 * UTF-8. XmlReader checks the characters of the whole text first and then parses it with one
 * cursor, at_, which its methods move past what they accept. A problem is kept in problem_ and
 * sends the cursor to the end, so a caller must test problem_ after a step that can fail before it
 * goes on.
 */
#include "documents/document_check.h"

#include <set>
#include <vector>

#include "base/case_fold.h"
#include "base/utf8.h"

namespace {

// Below 0x20 only tab, LF and CR pass. The gaps leave out the surrogates, 0xFFFE and 0xFFFF, and
// anything above 0x10FFFF is refused, which Reference relies on for oversized numbers.
bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsNameStart(char32_t c) {
  // From 0xC0 on, everything but the multiplication sign (0xD7) and the division sign (0xF7) may
  // start a name.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

bool IsNameChar(char32_t c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A recursive-descent reader of one document; the first problem ends it.
class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : text_(text) {}

  std::optional<DocumentProblem> Read() {
    // The cursor skips the byte-order mark but text_ keeps it, so offsets still count from the
    // document's first byte.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
    // This pass runs over the whole text before any parsing, so a bad byte near the end is
    // reported ahead of a wrong tag near the start. The later steps rely on it and do not test for
    // valid UTF-8 again.
    if (!CheckCharacters()) return problem_;
    // An XML declaration is read here as an ordinary processing instruction.
    Misc();
    if (problem_) return problem_;
    // Only one document type is taken. A second would reach Element as the root and fail there,
    // because "!" starts no name.
    if (Starts("<!DOCTYPE")) {
      Doctype();
      Misc();
    }
    if (problem_) return problem_;
    if (at_ >= text_.size() || text_[at_] != '<') return Fail("no root element");
    Element();
    if (problem_) return problem_;
    Misc();
    if (problem_) return problem_;
    if (at_ < text_.size()) return Fail("text after the root element");
    return std::nullopt;
  }

 private:
  // The offset is taken from at_ before the cursor jumps to the end, so a caller that wants to
  // point elsewhere sets at_ first. A later call keeps the first problem.
  std::optional<DocumentProblem> Fail(std::string what) {
    if (!problem_) problem_ = DocumentProblem{at_, std::move(what)};
    at_ = text_.size();
    return problem_;
  }

  // compare throws when at_ lies past the end, so at_ may equal the size but must not exceed it. A
  // rest shorter than the prefix simply does not match.
  bool Starts(std::string_view prefix) const { return text_.compare(at_, prefix.size(), prefix) == 0; }

  bool CheckCharacters() {
    for (std::size_t i = at_; i < text_.size();) {
      const Utf8Step step = NextUtf8(text_, i);
      if (!step.valid || !IsXmlChar(step.code_point)) {
        at_ = i;
        Fail(step.valid ? "a character XML does not allow" : "not UTF-8");
        return false;
      }
      i += step.length;
    }
    return true;
  }

  void SkipSpaces() {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
  }

  // Comments, processing instructions and white space.
  void Misc() {
    for (;;) {
      SkipSpaces();
      if (Starts("<!--")) {
        Comment();
      } else if (Starts("<?")) {
        Instruction();
      } else {
        return;
      }
      if (problem_) return;
    }
  }

  void Comment() {
    // XML allows "--" in a comment only as part of its end, so the first one found decides. In
    // "<!-- a -- b -->" it is followed by a blank and is the problem; in "<!---->" it ends an
    // empty comment.
    const std::size_t end = text_.find("--", at_ + 4);
    if (end == std::string_view::npos) {
      Fail("a comment that never ends");
    } else if (end + 2 >= text_.size() || text_[end + 2] != '>') {
      at_ = end;
      Fail("\"--\" inside a comment");
    } else {
      at_ = end + 3;
    }
  }

  void Instruction() {
    at_ += 2;
    if (Name().empty()) return void(Fail("a processing instruction without a name"));
    const std::size_t end = text_.find("?>", at_);
    if (end == std::string_view::npos) return void(Fail("a processing instruction that never ends"));
    at_ = end + 2;
  }

  void Doctype() {
    // Brackets are counted so that a ">" inside the internal subset does not end the declaration:
    // "<!DOCTYPE a [<!ELEMENT a ANY>]>" ends at its last ">". The content is skipped unread, so
    // entities declared there stay unknown to Reference.
    int depth = 0;
    for (at_ += 9; at_ < text_.size(); ++at_) {
      const char c = text_[at_];
      if (c == '[') ++depth;
      if (c == ']') --depth;
      if (c == '>' && depth <= 0) {
        ++at_;
        return;
      }
    }
    Fail("a document type that never ends");
  }

  // Returns a view into text_, empty when no name starts at at_, in which case the cursor stays
  // where it was.
  std::string_view Name() {
    const std::size_t start = at_;
    while (at_ < text_.size()) {
      const Utf8Step step = NextUtf8(text_, at_);
      if (at_ == start ? !IsNameStart(step.code_point) : !IsNameChar(step.code_point)) break;
      at_ += step.length;
    }
    return text_.substr(start, at_ - start);
  }

  // "&name;" or a character reference at at_.
  void Reference() {
    // The place of the "&" is kept because the failures below move at_ back to it, so the offset
    // names the whole reference.
    const std::size_t start = at_++;
    if (at_ < text_.size() && text_[at_] == '#') {
      ++at_;
      const bool hex = at_ < text_.size() && text_[at_] == 'x';
      if (hex) ++at_;
      const std::size_t digits = at_;
      std::uint32_t value = 0;
      while (at_ < text_.size()) {
        const char c = text_[at_];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) break;
        // Once the value passes 0x10FFFF it stops growing, so a long run of digits cannot wrap
        // round to an allowed character. The largest value reached is 0x10FFFF * 16 + 15, which
        // fits in 32 bits. "&#x41;" gives 4 * 16 + 1 = 65.
        if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        ++at_;
      }
      // Refuses a reference without digits, as in "&#;", and one to a forbidden character, as in
      // "&#0;".
      if (at_ == digits || at_ >= text_.size() || text_[at_] != ';' || !IsXmlChar(value)) {
        at_ = start;
        return void(Fail("a character reference to no character XML allows"));
      }
      ++at_;
      return;
    }
    const std::string_view name = Name();
    // In "a & b" no name follows, and in "a&b c" no semicolon does; both count as a bare "&".
    if (name.empty() || at_ >= text_.size() || text_[at_] != ';') {
      at_ = start;
      return void(Fail("a bare \"&\""));
    }
    if (name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos") {
      at_ = start;
      return void(Fail("an entity XML does not define: &" + std::string(name) + ";"));
    }
    ++at_;
  }

  // A start tag at at_: its name, or none after a problem; |empty| for "<name/>".
  std::string_view StartTag(bool& empty) {
    ++at_;
    const std::string_view name = Name();
    // The comma runs Fail and then returns an empty name, which is how the other failures here
    // leave too; |empty| is not set on these ways out.
    if (name.empty()) return Fail("a \"<\" that starts no tag"), std::string_view();
    std::set<std::string_view> attributes;
    for (;;) {
      // If SkipSpaces does not move the cursor, the next attribute touches what came before it, as
      // in a="1"b="2". The two tag ends are tested first because they need no blank.
      const std::size_t before_space = at_;
      SkipSpaces();
      if (at_ >= text_.size()) return Fail("a tag that never ends"), std::string_view();
      if (Starts("/>")) {
        at_ += 2;
        empty = true;
        return name;
      }
      if (text_[at_] == '>') {
        ++at_;
        empty = false;
        return name;
      }
      if (at_ == before_space) return Fail("attributes without a blank between them"), std::string_view();
      const std::string_view attribute = Name();
      if (attribute.empty()) return Fail("a character that starts no attribute"), std::string_view();
      // Names are compared as written, prefix included.
      if (!attributes.insert(attribute).second) return Fail("an attribute given twice"), std::string_view();
      SkipSpaces();
      if (at_ >= text_.size() || text_[at_] != '=') return Fail("an attribute without a value"), std::string_view();
      ++at_;
      SkipSpaces();
      if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) {
        return Fail("an attribute value without quotes"), std::string_view();
      }
      const char quote = text_[at_++];
      // Only the quote that opened the value ends it, so the other kind may stand inside.
      while (at_ < text_.size() && text_[at_] != quote) {
        if (text_[at_] == '<') return Fail("\"<\" in an attribute value"), std::string_view();
        if (text_[at_] == '&') {
          Reference();
          if (problem_) return {};
        } else {
          ++at_;
        }
      }
      if (at_ >= text_.size()) return Fail("an attribute value that never ends"), std::string_view();
      ++at_;
    }
  }

  // The root element with everything in it. The open elements are kept on a stack of
  // their own, so a document nested a million deep is read like any other.
  void Element() {
    // The names are views into text_, so an open element costs no copy of its name.
    std::vector<std::string_view> open;
    bool empty = false;
    const std::string_view root = StartTag(empty);
    if (problem_ || empty) return;
    open.push_back(root);
    // The loop ends when the root's own end tag is popped; what follows it is left to Read.
    while (!open.empty()) {
      if (at_ >= text_.size()) return void(Fail("<" + std::string(open.back()) + "> is never closed"));
      const char c = text_[at_];
      if (Starts("</")) {
        at_ += 2;
        // Kept so that a mismatch points at the name in the end tag: "<a><b></a>" reports "</a>
        // closes <b>" at offset 8.
        const std::size_t close = at_;
        const std::string_view name = Name();
        if (name != open.back()) {
          at_ = close;
          return void(Fail("</" + std::string(name) + "> closes <" + std::string(open.back()) + ">"));
        }
        SkipSpaces();
        if (at_ >= text_.size() || text_[at_] != '>') return void(Fail("an end tag that never ends"));
        ++at_;
        open.pop_back();
      } else if (Starts("<!--")) {
        Comment();
      } else if (Starts("<![CDATA[")) {
        // The content is skipped unread, so "<" and "&" are plain text in there.
        const std::size_t end = text_.find("]]>", at_ + 9);
        if (end == std::string_view::npos) return void(Fail("a CDATA section that never ends"));
        at_ = end + 3;
      } else if (Starts("<?")) {
        Instruction();
      } else if (c == '<') {
        // Comments, CDATA sections and instructions have to be tested before this, since StartTag
        // would refuse their "!" or "?".
        const std::string_view name = StartTag(empty);
        if (!problem_ && !empty) open.push_back(name);
      } else if (c == '&') {
        Reference();
      } else if (Starts("]]>")) {
        return void(Fail("\"]]>\" in text"));
      } else {
        // Moving by single bytes is enough: no byte of a longer UTF-8 sequence equals an ASCII
        // character, so none can look like markup.
        ++at_;
      }
      if (problem_) return;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::optional<DocumentProblem> problem_;
};

}  // namespace

bool IsXmlDocumentPath(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of("/\\");
  // A dot before the last separator belongs to a folder, so "news.xml/list" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
  const std::string_view extension = path.substr(dot + 1);
  for (std::string_view xml : {"xml", "rss", "atom", "opml"}) {
    if (CaseFoldCompare(extension, xml) == 0) return true;
  }
  return false;
}

std::optional<DocumentProblem> CheckWellFormedXml(std::string_view text) { return XmlReader(text).Read(); }

std::optional<DocumentProblem> CheckDocument(std::string_view path, std::string_view text) {
  if (IsXmlDocumentPath(path)) return CheckWellFormedXml(text);
  // Empty text passes here, while as XML it fails for lack of a root element.
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = NextUtf8(text, at);
    if (!step.valid) return DocumentProblem{at, "not UTF-8"};
    at += step.length;
  }
  return std::nullopt;
}
