#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends |code_point| as UTF-8; a surrogate or a value past U+10FFFF becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t code_point);

// One step through a text that should be UTF-8: the code point at |at| and how many bytes
// it took. A byte that starts no valid sequence (a stray continuation byte, an overlong
// form, a surrogate, a cut sequence) is reported as itself alone, |valid| false.
struct Utf8Step {
  char32_t code_point;
  std::size_t length;
  bool valid;
};
Utf8Step NextUtf8(std::string_view text, std::size_t at);

bool IsValidUtf8(std::string_view text);

// The longest start of |text| of at most |bytes| bytes that cuts no UTF-8 character in
// two; a byte that starts none counts on its own.
std::string_view Utf8Prefix(std::string_view text, std::size_t bytes);
