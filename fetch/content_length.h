#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The value of a Content-Length header as sent: decimal digits with blanks around them.
// Read in 64 bits, so that a length past 4 GiB never wraps into a small one; a length
// past 64 bits is the largest there is, which no bound lets through. Anything else is no
// length at all, as the clients read it.
std::optional<std::uint64_t> ParseContentLength(std::string_view text);
