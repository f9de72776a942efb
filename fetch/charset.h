#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fetch/charset_tables.h"

using charset_tables::Encoding;

// The encoding a label names (white space around it and letter case do not matter), or
// null for a label no encoding has.
const Encoding* FindEncoding(std::string_view label);
const Encoding& Utf8Encoding();

// Where the encoding of a page was found.
enum class CharsetSource { ByteOrderMark, Override, Header, Meta, ValidUtf8, Default };

struct PageCharset {
  const Encoding* encoding = nullptr;
  CharsetSource source = CharsetSource::Default;
  std::size_t byte_order_mark = 0;  // bytes of it at the start of the page
};

// The encoding of a downloaded page, as browsers find it: a byte-order mark; else
// |override_label| (a site's own setting, for a page that lies about itself); else the
// charset of the Content-Type header; else a <meta charset> or http-equiv in the first
// 1024 bytes; else UTF-8 when the page is valid UTF-8; else windows-1252. A label no
// encoding has is passed over.
PageCharset SniffCharset(std::string_view page, std::string_view content_type, std::string_view override_label = {});

// The charset parameter of a Content-Type value ("text/html; charset=koi8-r"), or empty.
std::string_view ContentTypeCharset(std::string_view content_type);
// The label a <meta> in the first 1024 bytes gives, or empty.
std::string MetaCharsetLabel(std::string_view page);

// |page| in UTF-8, its byte-order mark left out. A page in UTF-8 passes unchanged, byte
// for byte; bytes an encoding cannot decode become U+FFFD.
std::string DecodeToUtf8(std::string_view page, const PageCharset& charset);

// Why an encoding was used, in a few words: "from the Content-Type header", ...
const char* DescribeCharsetSource(CharsetSource source);

// The platform's converter for the multi-byte encodings: appends |bytes| decoded to
// |out| in UTF-8. iconv natively, MultiByteToWideChar on Windows.
void PlatformDecodeToUtf8(std::string_view bytes, const Encoding& encoding, std::string& out);
