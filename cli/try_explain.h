#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/json_writer.h"
#include "engine/page_text.h"
#include "templates/template_explain.h"

// Which charset the page was read in and why; the walk's offsets count the bytes of the
// page as converted.
struct CharsetAccount {
  std::string Name;    // of the encoding: "windows-1251"
  std::string Source;  // "bom", "override", "header", "meta", "utf-8" or "fallback"
  std::string Why;     // in words: "from the Content-Type header"
  bool Converted = true;  // false: templates in a legacy code page, the page walked as downloaded
};

// The account of how |page| was read; |override_why| says where an overriding charset came
// from ("as --charset names it", "as the site names it").
CharsetAccount CharsetAccountOf(const PageText& page, const char* override_why);

// The walk for people: the charset, one aligned line per piece, what the first missing
// piece lacks, and one closing sentence on what to change. |page| and |page_template|
// are those the explanation was made from.
void PrintExplanation(std::FILE* out, const TemplateExplanation& explanation, const CharsetAccount& charset,
                      std::string_view page, std::string_view page_template);
// The same account as text, for a window to show.
std::string ExplanationText(const TemplateExplanation& explanation, const CharsetAccount& charset,
                            std::string_view page, std::string_view page_template);

// The walk as one JSON object value (after a Key): offsets are bytes from 0, lines and
// columns count from 1.
void AppendExplanationJson(JsonWriter& json, const TemplateExplanation& explanation, const CharsetAccount& charset);
