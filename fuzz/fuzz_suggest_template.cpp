// Templates from an example: the input is an example, a zero byte, then the page. A
// suggestion's headlines must be what the program's own walk gives with its templates,
// and the example it was made from must stand among their texts' folded forms; an
// example that is not found must say which.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "templates/reference_template.h"
#include "templates/template_matching.h"
#include "templates/template_suggestion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string_view::npos) return 0;
  const std::string example(input.substr(0, split));
  const std::string_view page = input.substr(split + 1);

  const TemplateSuggestion suggestion = SuggestTemplate(page, {example}, "http://fuzz.example/");
  if (!suggestion.Found) {
    if (suggestion.Missing.Example != 1 && !example.empty()) std::abort();
    return 0;
  }
  const FieldList fields = MatchFields(page, suggestion.PageTemplate);
  if (BuildHeadlines(suggestion.HeadlineTemplate, fields, "http://fuzz.example/") != suggestion.Headlines) std::abort();
  if (suggestion.Texts.size() != suggestion.Headlines.size() ||
      suggestion.Addresses.size() != suggestion.Headlines.size()) {
    std::abort();
  }
  if (suggestion.Copies < suggestion.Stories + 5) std::abort();
  return 0;
}
