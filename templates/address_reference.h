#pragma once

#include <string>
#include <string_view>

// |field|, a link cut out of a page, as an address that can go inside an HTML attribute
// of a document opened from disk and never leave it: the field read as a browser reads
// a link on the page at |page_address| (the address it was read from, after redirects;
// ResolveAddress), then '"', '\'', '<', '>', '`', blanks and the remaining control
// characters (C0, DEL and U+0080-U+009F) percent-encoded. Empty unless that gives an
// http or https address ("javascript:", "data:", "mailto:", ... give nothing). Everything
// else, a "%" escape or "&amp;" included, stays as the page wrote it.
std::string AddressForAttribute(std::string_view field, std::string_view page_address);
