#include <errno.h>
#include <iconv.h>

#include "base/utf8.h"
#include "fetch/charset.h"

void PlatformDecodeToUtf8(std::string_view bytes, const Encoding& encoding, std::string& out) {
  // The standard reads a lone 0x80 in GBK and GB18030 as the euro sign, as Windows does;
  // glibc takes it for no character.
  const bool euro_at_0x80 = encoding.name == "gbk" || encoding.name == "gb18030";
  const iconv_t converter = iconv_open("UTF-8", encoding.iconv_name);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    if (!bytes.empty()) AppendUtf8(out, kReplacementCharacter);
    return;
  }
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char buffer[16384];
  while (in_left > 0) {
    char* next = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t result = iconv(converter, &in, &in_left, &next, &room);
    out.append(buffer, static_cast<std::size_t>(next - buffer));
    if (result != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // A byte the encoding cannot start a character with, or a character cut at the end.
    AppendUtf8(out, euro_at_0x80 && errno == EILSEQ && *in == '\x80' ? U'\u20AC' : kReplacementCharacter);
    if (errno == EINVAL) break;
    ++in;
    --in_left;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  char* next = buffer;
  std::size_t room = sizeof buffer;
  iconv(converter, nullptr, nullptr, &next, &room);  // the shift state's end (ISO-2022-JP)
  out.append(buffer, static_cast<std::size_t>(next - buffer));
  iconv_close(converter);
}
