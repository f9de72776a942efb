#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

inline constexpr std::size_t kLongestEntityName = 32;

// A named character reference found at the start of a text.
struct NamedReference {
  std::size_t length;     // of the name, its semicolon included when it has one
  std::string_view text;  // what it stands for, in UTF-8
};

// The longest named reference that |after_ampersand| starts with, as browsers read text.
std::optional<NamedReference> MatchNamedReference(std::string_view after_ampersand);
