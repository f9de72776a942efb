#include <windows.h>

#include <climits>
#include <string>

#include "base/utf8.h"
#include "fetch/charset.h"

namespace {

constexpr UINT kEucJp = 20932;
constexpr UINT kGbk = 936;

void AppendWide(std::string& out, const wchar_t* text, int length) {
  if (length <= 0) return;
  const int narrow = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (narrow <= 0) return AppendUtf8(out, kReplacementCharacter);
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(narrow));
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data() + start, narrow, nullptr, nullptr);
}

// Decodes with |flags|; false when the code page is not there or, with
// MB_ERR_INVALID_CHARS, when a byte does not decode.
bool Decode(UINT code_page, DWORD flags, std::string_view bytes, std::string& out) {
  const int size = static_cast<int>(bytes.size());
  const int wide = MultiByteToWideChar(code_page, flags, bytes.data(), size, nullptr, 0);
  if (wide <= 0) return false;
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(code_page, flags, bytes.data(), size, text.data(), wide);
  AppendWide(out, text.data(), wide);
  return true;
}

// One character at a time, for a double-byte code page whose text holds bytes it cannot
// decode: each of those becomes U+FFFD, where Windows would put its own default character.
void DecodeDoubleByteSlowly(UINT code_page, std::string_view bytes, std::string& out) {
  for (std::size_t at = 0; at < bytes.size();) {
    const bool lead = IsDBCSLeadByteEx(code_page, static_cast<BYTE>(bytes[at])) != 0;
    const std::size_t length = lead && at + 1 < bytes.size() ? 2 : 1;
    if ((lead && length == 1) || !Decode(code_page, MB_ERR_INVALID_CHARS, bytes.substr(at, length), out)) {
      AppendUtf8(out, kReplacementCharacter);
      at += 1;
      continue;
    }
    at += length;
  }
}

// ISO-2022-JP as the EUC-JP it stands for: the JIS X 0208 runs with the high bit set,
// half-width katakana after 0x8E. Wine has no code page for ISO-2022-JP itself.
std::string Iso2022JpAsEucJp(std::string_view bytes) {
  enum class Mode { Ascii, Jis0208, Katakana } mode = Mode::Ascii;
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == 0x1B && at + 2 < bytes.size()) {
      const std::string_view escape = bytes.substr(at + 1, 2);
      if (escape == "$B" || escape == "$@") {
        mode = Mode::Jis0208;
      } else if (escape == "(B" || escape == "(J") {
        mode = Mode::Ascii;
      } else if (escape == "(I") {
        mode = Mode::Katakana;
      } else {
        out.push_back('\xFF');  // an escape of another set: a byte that decodes as U+FFFD
        continue;
      }
      at += 2;
      continue;
    }
    if (byte == '\n' || byte == '\r') mode = Mode::Ascii;
    if (byte >= 0x80) {
      out.push_back('\xFF');
    } else if (mode == Mode::Jis0208 && byte >= 0x21 && byte <= 0x7E) {
      out.push_back(static_cast<char>(byte | 0x80));
    } else if (mode == Mode::Katakana && byte >= 0x21 && byte <= 0x5F) {
      out.push_back('\x8E');
      out.push_back(static_cast<char>(byte | 0x80));
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

}  // namespace

void PlatformDecodeToUtf8(std::string_view bytes, const Encoding& encoding, std::string& out) {
  if (bytes.empty()) return;
  if (bytes.size() > INT_MAX / 2) return AppendUtf8(out, kReplacementCharacter);
  UINT code_page = encoding.windows_code_page;
  std::string converted;
  if (code_page == 50220) {
    converted = Iso2022JpAsEucJp(bytes);
    bytes = converted;
    code_page = kEucJp;
  }
  // Windows has GB18030 as a code page of its own; Wine only its GBK part.
  if (code_page == 54936 && !IsValidCodePage(code_page)) code_page = kGbk;
  if (Decode(code_page, MB_ERR_INVALID_CHARS, bytes, out)) return;
  CPINFO info{};
  if (GetCPInfo(code_page, &info) && info.MaxCharSize == 2) return DecodeDoubleByteSlowly(code_page, bytes, out);
  if (!Decode(code_page, 0, bytes, out)) AppendUtf8(out, kReplacementCharacter);
}
