// Headline and news templates: the input is a template, then fields, separated by zero
// bytes. The compiled and the text forms must agree, no headline is empty, both give
// what the plain reference gives, and no field made an address can leave an attribute
// or be anything but an http or https address.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "templates/address_reference.h"
#include "templates/reference_template.h"
#include "fuzz/reference_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view text = input.substr(0, split);
  FieldList fields;
  while (split != std::string_view::npos && fields.size() < 64) {
    input.remove_prefix(input.find('\0') + 1);
    const std::size_t next = input.find('\0');
    fields.emplace_back(input.substr(0, next));
    if (next == std::string_view::npos) break;
  }
  constexpr std::string_view kPage = "http://fuzz.example/a/b.html?q";
  const ReferenceTemplate compiled = CompileReferenceTemplate(text);
  const std::vector<std::string> headlines = BuildHeadlines(text, fields, kPage);
  if (headlines != BuildHeadlines(compiled, fields, kPage)) std::abort();
  for (const std::string& headline : headlines) {
    if (headline.empty()) std::abort();
  }
  if (headlines != reference::BuildHeadlines(compiled, fields, kPage)) std::abort();
  const std::string news = BuildNews(text, fields, kPage);
  if (news != BuildNews(compiled, fields, kPage) || news != reference::BuildNews(compiled, fields, kPage)) {
    std::abort();
  }
  for (const std::string_view field : fields) {
    const std::string address = AddressForAttribute(field, kPage);
    if (!address.empty() && address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) std::abort();
    for (const char c : address) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte <= 0x20 || byte == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`') std::abort();
    }
  }
  return 0;
}
