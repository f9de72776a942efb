#pragma once

#include <string>
#include <string_view>

// |bytes| for a terminal: line breaks, tabs, control bytes and backslashes escaped C-style,
// letters of every alphabet left alone. |quoted| also puts it in double quotes, escaping
// those inside.
std::string Readable(std::string_view bytes, bool quoted = false);
