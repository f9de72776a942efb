#pragma once

#include <string>
#include <string_view>

// |bytes| for a terminal: line breaks, tabs, control characters (C0, DEL and the C1
// controls U+0080-U+009F) and backslashes escaped C-style, as are bytes that are not
// valid UTF-8 ("\x9b"); every other character of valid UTF-8 is left alone. |quoted| also
// puts it in double quotes, escaping those inside.
std::string Readable(std::string_view bytes, bool quoted = false);
