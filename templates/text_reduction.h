#pragma once

#include <string>
#include <string_view>

// Turns a piece of HTML into one line of plain text: tags dropped, &nbsp; decoded as a
// blank, white space runs made one blank, trimmed. Every other entity stays as written,
// so the result never holds markup and is safe to put into HTML. Bytes 128-255 are text.
std::string ReduceHtml(std::string_view html);

// Appends ReduceHtml(html) to |out|, so that a caller building a longer text reduces
// straight into it. The result is never longer than |html|.
void AppendReducedHtml(std::string& out, std::string_view html);

// Writes ReduceHtml(html) at |out|, which has room for html.size() bytes, and returns
// the end of what it wrote.
char* WriteReducedHtml(char* out, std::string_view html);
