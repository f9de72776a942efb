#pragma once

#include <string>

#include "templates/template_suggestion.h"

// A suggestion as a person reads it, lines ended by '\n': the three templates, the count
// of stories and copies, the numbered headlines each with its link on the line below,
// and a "check:" line for each thing to look at. Bytes as they are: a terminal escapes
// them line by line, a window shows them.
std::string SuggestionText(const TemplateSuggestion& suggestion);
