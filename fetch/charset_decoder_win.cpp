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
// With |euro_at_0x80| a lone 0x80 is the euro sign, as the standard reads GBK.
void DecodeDoubleByteSlowly(UINT code_page, std::string_view bytes, bool euro_at_0x80, std::string& out) {
  for (std::size_t at = 0; at < bytes.size();) {
    const bool lead = IsDBCSLeadByteEx(code_page, static_cast<BYTE>(bytes[at])) != 0;
    const std::size_t length = lead && at + 1 < bytes.size() ? 2 : 1;
    if ((lead && length == 1) || !Decode(code_page, MB_ERR_INVALID_CHARS, bytes.substr(at, length), out)) {
      AppendUtf8(out, euro_at_0x80 && bytes[at] == '\x80' ? U'\u20AC' : kReplacementCharacter);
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
  const bool gb = code_page == 54936;
  // Windows has GB18030 as a code page of its own; Wine only its GBK part, where the euro
  // sign of A2E3 is a private-use character.
  const bool gbk_for_gb18030 = gb && !IsValidCodePage(code_page);
  if (gbk_for_gb18030) code_page = kGbk;
  const std::size_t start = out.size();
  if (!Decode(code_page, MB_ERR_INVALID_CHARS, bytes, out)) {
    CPINFO info{};
    if (GetCPInfo(code_page, &info) && info.MaxCharSize == 2) {
      DecodeDoubleByteSlowly(code_page, bytes, gb, out);
    } else if (!Decode(code_page, 0, bytes, out)) {
      AppendUtf8(out, kReplacementCharacter);
    }
  }
  if (!gbk_for_gb18030) return;
  static constexpr std::string_view kPrivateEuro = "\xEE\x9D\xAC", kEuro = "\xE2\x82\xAC";
  for (std::size_t at = out.find(kPrivateEuro, start); at != std::string::npos; at = out.find(kPrivateEuro, at + 3)) {
    out.replace(at, 3, kEuro);
  }
}
