// Page template matching: the input is a template, a zero byte, then the page. The fields
// must be exactly those of the plain walk (fuzz/reference_walk.h), each a view into the
// page, and the substring search must agree with std::string_view::find.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "templates/substring_search.h"
#include "templates/template_matching.h"
#include "fuzz/reference_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view page_template = input.substr(0, split);
  const std::string_view page = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const FieldList fields = MatchFields(page, page_template);
  const std::vector<std::string> expected = reference::MatchFields(page, page_template);
  if (fields.size() != expected.size()) std::abort();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i] != expected[i]) std::abort();
    if (!fields[i].empty() &&
        (fields[i].data() < page.data() || fields[i].data() + fields[i].size() > page.data() + page.size())) {
      std::abort();
    }
  }

  // Needles that are mostly absent (the template's prefixes) and present (pieces of the
  // page the template's first bytes point at), searched from a few starting points.
  const auto agrees = [&](std::string_view needle) {
    for (const std::size_t from : {std::size_t{0}, std::size_t{1}, page.size() / 2, page.size(), page.size() + 1}) {
      if (FindSubstring(page, needle, from) != page.find(needle, from)) std::abort();
    }
  };
  for (std::size_t length = 0; length <= page_template.size() && length <= 64; ++length) {
    agrees(page_template.substr(0, length));
  }
  if (page_template.size() >= 2) {
    const std::size_t start = static_cast<unsigned char>(page_template[0]) * page.size() / 256;
    agrees(page.substr(start, static_cast<unsigned char>(page_template[1]) % 48));
  }
  return 0;
}
