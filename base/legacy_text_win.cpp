#include "base/legacy_text.h"
#include "base/utf8.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// The code page of the user's locale, which GetACP no longer reports under the manifest.
UINT LegacyCodePage() {
  wchar_t number[8] = {};
  UINT code_page = 0;
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, number, 8) > 0) {
    code_page = static_cast<UINT>(std::wcstoul(number, nullptr, 10));
  }
  // A locale that has only Unicode says 0; its users wrote Western text before.
  return code_page == 0 || code_page == CP_UTF8 ? 1252 : code_page;
}

}  // namespace

std::string LegacyTextAsUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  static const UINT code_page = LegacyCodePage();
  const int length = static_cast<int>(text.size());
  const int wide_length = ::MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
  if (wide_length <= 0) return std::string(text);
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  ::MultiByteToWideChar(code_page, 0, text.data(), length, wide.data(), wide_length);
  const int utf8_length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  if (utf8_length <= 0) return std::string(text);
  std::string utf8(static_cast<std::size_t>(utf8_length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8.data(), utf8_length, nullptr, nullptr);
  return utf8;
}
