// A page in any bytes, read in any encoding of the label table (the first byte picks it;
// 0xFF leaves the page to name its own): the decoding must end, give text without zero
// bytes, give valid UTF-8 for every encoding but UTF-8 itself, and pass a page in UTF-8
// byte for byte but for its zero bytes and its byte-order mark.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "engine/page_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pick = data[0];
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string_view charset =
      pick < charset_tables::kEncodingCount ? charset_tables::kEncodings[pick].name : std::string_view();
  const PageText page = DecodePage(body, "", charset, false);
  if (page.Text.find('\0') != std::string::npos) std::abort();
  if (page.Charset.encoding == nullptr) std::abort();
  if (page.Charset.encoding->decoder != charset_tables::Decoder::Utf8) {
    if (!IsValidUtf8(page.Text)) std::abort();
    return 0;
  }
  std::string same(body.substr(page.Charset.byte_order_mark));
  same.erase(std::remove(same.begin(), same.end(), '\0'), same.end());
  if (page.Text != same) std::abort();
  return 0;
}
