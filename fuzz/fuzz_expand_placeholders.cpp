// Placeholder expansion against a plain reading of the rule: "%t", "%u", "%l" and "%h"
// take the values, any other pair stays as it is, a last percent sign is kept. The input
// is a section and the four values, separated by zero bytes; a value that is missing
// means the section has no site (or no headline).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "documents/document_writer.h"
#include "engine/headline.h"
#include "engine/site.h"

namespace {

std::string Expected(std::string_view section, const Site* site, const Headline* headline) {
  std::string out;
  for (std::size_t i = 0; i < section.size(); ++i) {
    if (section[i] != '%' || i + 1 == section.size()) {
      out += section[i];
      continue;
    }
    const char letter = section[++i];
    if (letter == 't') {
      if (site != nullptr) out += site->Name;
    } else if (letter == 'u') {
      if (site != nullptr) out += site->LastChecked;
    } else if (letter == 'l') {
      if (site != nullptr) out += site->LinkUrl;
    } else if (letter == 'h') {
      if (headline != nullptr) out += headline->Text;
    } else {
      out += '%';
      out += letter;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t zero = input.find('\0');
    parts.push_back(input.substr(0, zero));
    if (zero == std::string_view::npos || parts.size() == 5) break;
    input.remove_prefix(zero + 1);
  }
  static Site site;  // one site for the whole run: constructing one takes a session use
  Headline headline;
  const bool has_site = parts.size() >= 4;
  const bool has_headline = parts.size() >= 5;
  if (has_site) {
    site.Name = parts[1];
    site.LastChecked = parts[2];
    site.LinkUrl = parts[3];
  }
  if (has_headline) headline.Text = parts[4];
  std::string out = "prefix";
  ExpandPlaceholders(out, parts[0], has_site ? &site : nullptr, has_headline ? &headline : nullptr);
  if (out != "prefix" + Expected(parts[0], has_site ? &site : nullptr, has_headline ? &headline : nullptr)) {
    std::abort();
  }
  return 0;
}
