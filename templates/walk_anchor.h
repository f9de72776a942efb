#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A piece that a page template can start with so that its walk goes on from |end|: the
// page text just before |end|, from a |cut| byte (the '<' of a tag, the '"' of a JSON
// key), as short as it can be while its first place in the page ends after |previous|
// (where the piece that follows it stands last before |end|). None when no such piece
// starts within reach.
std::optional<std::string> WalkAnchor(std::string_view page, std::size_t end, std::size_t previous, char cut = '<');

// A piece of the page that a template can hold as literal text: "%i" and "%s" would be
// read as directives, and a '%' at its end would join the directive after it.
bool Writable(std::string_view piece);
