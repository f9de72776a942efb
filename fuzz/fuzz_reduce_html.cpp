// HTML text reduction on any bytes: exactly the result of the plain byte-at-a-time pass
// (fuzz/reference_walk.h), also when appended to text already there. Beyond that it must
// never grow the text, leave no control character or "<" standing, and give single
// blanks where no entity can be decoded.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "templates/text_reduction.h"
#include "fuzz/reference_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  const std::string text = ReduceHtml(html);
  if (text != reference::ReduceHtml(html)) std::abort();

  std::string appended = "prefix ";
  AppendReducedHtml(appended, html);
  if (appended != "prefix " + text) std::abort();

  if (text.size() > size) std::abort();
  for (const char c : text) {
    if (c >= 1 && c < 32) std::abort();
    if (c == '<') std::abort();
  }
  // Without an entity, no blank starts the text, ends it, or follows another. (White
  // space or a tag may stand inside an entity name: "&nbsp\t;" is a blank and a decoded
  // &nbsp;, so only an input without "&" before ";" is sure to decode none.)
  const std::size_t ampersand = html.find('&');
  if (ampersand == std::string_view::npos || html.find(';', ampersand) == std::string_view::npos) {
    if (text.starts_with(' ') || text.ends_with(' ')) std::abort();
    if (text.find("  ") != std::string::npos) std::abort();
  }
  return 0;
}
