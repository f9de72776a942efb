#pragma once

#include <string>
#include <string_view>
#include <vector>

using FieldList = std::vector<std::string>;

// Walks |page| once with the page template: literal pieces separated by "%i" (capture)
// and "%s" (skip). Yields exactly one field per "%i", in template order.
FieldList MatchFields(std::string_view page, std::string_view page_template);
