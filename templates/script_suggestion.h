#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TemplateSuggestion;

// For a page that keeps its stories as JSON inside a <script> ("title":"...","url":"..."):
// finds the first example JSON-escaped and writes the templates from the keys around it.
// False when it is not there or stands in no key of an object; |out| is then unchanged.
bool SuggestFromScript(std::string_view page, const std::vector<std::string>& examples, TemplateSuggestion& out);

// The first place, from |from|, where |text| (visible text) stands as a JSON string's
// content in |page|, ignoring A-Z case; npos when nowhere. |length| gets its bytes.
std::size_t FindAsJson(std::string_view page, std::string_view text, std::size_t& length);
