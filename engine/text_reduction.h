#pragma once

#include <string>
#include <string_view>

// Turns a piece of HTML into one line of plain text: tags dropped, &nbsp; decoded as a
// blank, white space runs made one blank, trimmed. Every other entity stays as written,
// so the result never holds markup and is safe to put into HTML. Bytes 128-255 are text.
std::string ReduceHtml(std::string_view html);
