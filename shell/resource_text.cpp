/*
 * Loads a string from the running program's module and expands its markers in a single pass, so
 * inserted text is not scanned again.
 */
#include "shell/resource_text.h"

#include <vector>

std::string ResourceText(UINT id, std::initializer_list<std::string> inserts) {
  char text[1024];
  const int length = ::LoadStringA(::GetModuleHandleA(nullptr), id, text, sizeof text);
  const std::string format(text, length > 0 ? static_cast<std::size_t>(length) : 0);
  const std::vector<std::string> values(inserts);
  std::string result;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(format[i + 1] - '1');
      // %3 with two inserts gives n = 2, so nothing is added, yet the marker still vanishes.
      if (n < values.size()) result += values[n];
      ++i;
    } else {
      result += format[i];
    }
  }
  return result;
}
