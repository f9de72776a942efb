// Page template matching: the input is a template, a zero byte, then the page. Every
// "%i" of the template gives exactly one field, and every field is a piece of the page.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/template_matching.h"

namespace {

std::size_t CaptureCount(std::string_view page_template) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < page_template.size(); ++i) {
    if (page_template[i] != '%') continue;
    if (page_template[i + 1] == 'i') ++count;
    ++i;  // a directive or a literal pair: its second character starts nothing
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view page_template = input.substr(0, split);
  const std::string_view page = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  const FieldList fields = MatchFields(page, page_template);
  if (fields.size() != CaptureCount(page_template)) std::abort();
  for (const std::string& field : fields) {
    if (!field.empty() && page.find(field) == std::string_view::npos) std::abort();
  }
  return 0;
}
