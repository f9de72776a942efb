#pragma once

#include <string>
#include <string_view>

// |reference| (a link as a page writes it: absolute, "//host/x", "/x", "x", "?q", "#f")
// made absolute against the address |base| the page was read from, as browsers resolve
// links: dot segments removed, white space around the link dropped. An empty result when
// |base| is not absolute and the reference is not either.
std::string ResolveAddress(std::string_view base, std::string_view reference);

// True when |address| starts with "http:" or "https:" in any case: the only links a
// document may hand a reader, since "javascript:" and "data:" run code when clicked.
bool HasWebScheme(std::string_view address);
