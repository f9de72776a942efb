#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A span of page bytes.
struct PageSpan {
  std::size_t Begin = 0;
  std::size_t End = 0;
};

// The text a browser shows of a page, in a form that finds what a user copied from it
// whatever tags, character references, white space and A-Z case stand between: white
// space and no-break spaces left out, A-Z folded, typographic quotes and dashes written
// as their ASCII forms. Each byte of it knows the page bytes it came from.
class VisibleTextIndex {
 public:
  explicit VisibleTextIndex(std::string_view page);

  // |text| (a user's copy, tags and references in it read as a browser shows them) in
  // the form of the index.
  static std::string Fold(std::string_view text);

  // The page bytes of each place |folded| stands, in page order, at most |limit|.
  std::vector<PageSpan> Find(std::string_view folded, std::size_t limit) const;

  // The longest beginning of |folded| that stands somewhere, and where it stands first
  // (its length is 0 when not even the first byte does).
  struct Prefix {
    std::size_t Length = 0;
    std::size_t At = 0;  // into Text()
  };
  Prefix LongestPrefix(std::string_view folded) const;

  const std::string& Text() const { return text_; }
  // The page bytes that Text()[begin, end) came from.
  PageSpan SpanOf(std::size_t begin, std::size_t end) const;
  // The bytes of script elements, where pages built by JavaScript keep their text.
  std::size_t ScriptBytes() const { return script_bytes_; }

 private:
  void Put(std::string_view bytes, std::size_t begin, std::size_t end);

  std::string text_;
  std::vector<std::uint32_t> begin_;
  std::vector<std::uint32_t> end_;
  std::size_t script_bytes_ = 0;
};
