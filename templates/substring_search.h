#pragma once

#include <cstddef>
#include <string_view>

// The first occurrence of |needle| in |haystack| at or after |from|, or npos: the same
// answer as std::string_view::find, found faster on HTML, where the first byte of a
// piece ("<", a quote) is met every few bytes.
std::size_t FindSubstring(std::string_view haystack, std::string_view needle, std::size_t from);

// The first |c| in |haystack| at or after |from|, or npos; quick also when it is near.
std::size_t FindByte(std::string_view haystack, char c, std::size_t from);

// Bit i set when p[i] == c, for i below min(size, 64): the positions of a byte in one
// stretch of 64, for a caller that meets it every few bytes.
unsigned long long ByteMask64(const char* p, std::size_t size, char c);
