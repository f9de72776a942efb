#pragma once

#include <string_view>

// Byte-wise comparison with only A-Z folded to a-z; the first difference decides and
// a prefix sorts first. Negative, zero or positive like strcmp.
int CaseFoldCompare(std::string_view a, std::string_view b);
