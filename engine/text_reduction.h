#pragma once

#include <string>
#include <string_view>

// Turns a piece of HTML into one line of plain text: tags dropped, &lt; &gt; &nbsp;
// decoded, white space runs made one blank, trimmed. Bytes 128-255 are text.
std::string ReduceHtml(std::string_view html);
