#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/json_writer.h"
#include "templates/template_explain.h"

// The walk for people: one aligned line per piece, what the first missing piece lacks,
// and one closing sentence on what to change. |page| and |page_template| are those the
// explanation was made from.
void PrintExplanation(std::FILE* out, const TemplateExplanation& explanation, std::string_view page,
                      std::string_view page_template);
// The same account as text, for a window to show.
std::string ExplanationText(const TemplateExplanation& explanation, std::string_view page,
                            std::string_view page_template);

// The walk as one JSON object value (after a Key): offsets are bytes from 0, lines and
// columns count from 1.
void AppendExplanationJson(JsonWriter& json, const TemplateExplanation& explanation);
