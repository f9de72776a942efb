// Headline and news templates: the input is a template, then fields, separated by zero
// bytes. The compiled and the text forms must agree, no headline is empty, and both give
// what the plain reference gives.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
  const ReferenceTemplate compiled = CompileReferenceTemplate(text);
  const std::vector<std::string> headlines = BuildHeadlines(text, fields);
  if (headlines != BuildHeadlines(compiled, fields)) std::abort();
  for (const std::string& headline : headlines) {
    if (headline.empty()) std::abort();
  }
  if (headlines != reference::BuildHeadlines(compiled, fields)) std::abort();
  const std::string news = BuildNews(text, fields);
  if (news != BuildNews(compiled, fields) || news != reference::BuildNews(compiled, fields)) std::abort();
  return 0;
}
