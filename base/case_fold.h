#pragma once

#include <string>
#include <string_view>

// ASCII folding, the program's one way of ignoring case: only A-Z become a-z, every
// other byte stays as it is, whatever the locale.
constexpr char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string FoldAscii(std::string_view text);

// Byte-wise comparison with only A-Z folded to a-z; the first difference decides and
// a prefix sorts first. Negative, zero or positive like strcmp.
int CaseFoldCompare(std::string_view a, std::string_view b);

// True when |text| starts with |prefix|, A-Z folded.
bool StartsWithFolded(std::string_view text, std::string_view prefix);
