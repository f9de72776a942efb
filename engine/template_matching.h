#pragma once

#include <string_view>
#include <vector>

// Fields are pieces of the page they were cut from: valid while that page lives.
using FieldList = std::vector<std::string_view>;

// Walks |page| once with the page template: literal pieces separated by "%i" (capture)
// and "%s" (skip). Yields exactly one field per "%i", in template order.
FieldList MatchFields(std::string_view page, std::string_view page_template);
