#pragma once

#include <string>
#include <vector>

#include "cli/json_writer.h"
#include "cli/suggest_page.h"
#include "templates/template_suggestion.h"

// A suggestion for people: the three templates, the count, the numbered headlines with
// their links, and one "check:" line per thing to look at.
void PrintSuggestion(const TemplateSuggestion& suggestion);

// The suggestion's members of a JSON object (after BeginObject): template,
// headline_template, news_template, stories, copies, links, from_script, headlines (the
// texts), addresses, left_out and charset.
void AppendSuggestionJson(JsonWriter& json, const TemplateSuggestion& suggestion, const SuggestPage& page);

// Why an example was not found, on stderr as "tarvo COMMAND: ...".
void PrintMissingExample(const std::string& command, const TemplateSuggestion& suggestion,
                         const std::vector<std::string>& examples);
