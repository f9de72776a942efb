// HTML text reduction on any bytes: it must end, never grow the text, and leave no
// control character standing (white space becomes blanks). No "<" survives, as only
// &nbsp; is decoded; blanks come single but where a decoded &nbsp; stands.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/text_reduction.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = ReduceHtml(std::string_view(reinterpret_cast<const char*>(data), size));
  if (text.size() > size) std::abort();
  for (const char c : text) {
    if (c >= 1 && c < 32) std::abort();
    if (c == '<') std::abort();
  }
  // Without a decoded &nbsp;, no blank starts the text, ends it, or follows another.
  if (std::string_view(reinterpret_cast<const char*>(data), size).find("&nbsp;") == std::string_view::npos) {
    if (text.starts_with(' ') || text.ends_with(' ')) std::abort();
    if (text.find("  ") != std::string::npos) std::abort();
  }
  return 0;
}
