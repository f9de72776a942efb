/*
 * Resolves a link against its page first and tests the scheme on the result, so a relative link is
 * judged by the address it leads to. Bytes are escaped only once that test has passed.
 */
#include "templates/address_reference.h"

#include "base/web_address.h"

namespace {

// Percent-encodes what could end an attribute, quoted or not, or reach a terminal.
std::string ForAttribute(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  const auto escape = [&](unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // In UTF-8, U+0080-U+009F are the pairs C2 80 to C2 9F. Both bytes are escaped, so U+0085
    // gives "%C2%85", while C2 A9 passes unchanged.
    const bool c1 = c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80;
    if (c1) {
      escape(c);
      escape(static_cast<unsigned char>(text[++i]));
    } else if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`') {
      escape(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string AddressForAttribute(std::string_view field, std::string_view page_address) {
  const std::string address = ResolveAddress(page_address, field);
  return IsWebAddress(address) ? ForAttribute(address) : std::string();
}
