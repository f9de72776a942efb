#pragma once

#include <string>
#include <string_view>

// |field|, a link cut out of a page, as an address that can go inside an HTML attribute
// of a document opened from disk and never leave it:
// - white space and control characters at either end are dropped, and so are tabs and
//   line breaks inside it, as a browser drops them;
// - it is made absolute against |page_address|, the address the page was read from
//   (after redirects), with "." and ".." segments resolved;
// - '"', '\'', '<', '>', '`', blanks and the remaining control characters (C0, DEL and
//   U+0080-U+009F) are percent-encoded;
// - it is empty when its scheme is neither http nor https ("javascript:", "data:",
//   "mailto:", ...), or when it is relative and |page_address| is no http or https address.
// Everything else, a "%" escape or "&amp;" included, stays as the page wrote it.
std::string AddressForAttribute(std::string_view field, std::string_view page_address);
