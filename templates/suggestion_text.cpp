/*
 * Lays out a suggestion as one string, appended from top to bottom, without changing the
 * suggestion.
 */
#include "templates/suggestion_text.h"

#include <cstdio>

std::string SuggestionText(const TemplateSuggestion& s) {
  std::string text = "page template:\n" + s.PageTemplate + "\n\n";
  text += "headline template: " + s.HeadlineTemplate + "\n";
  text += "news template: " + s.NewsTemplate + "\n\n";
  text += std::to_string(s.Stories) + (s.Stories == 1 ? " story" : " stories") + "; written " +
          std::to_string(s.Copies) + " times" + (s.FromScript ? " (from the JSON of a <script>)" : "") + "\n";
  for (std::size_t i = 0; i < s.Texts.size(); ++i) {
    char number[32];
    // Story 7 gives three blanks, "7" and two blanks: six characters, matching the indent of the
    // address below. From 10000 on the headline shifts right.
    std::snprintf(number, sizeof number, "%4zu  ", i + 1);
    text += number + s.Texts[i] + "\n";
    // The size test must come first, as Addresses may be shorter than Texts; a missing or empty
    // address adds no line.
    if (i < s.Addresses.size() && !s.Addresses[i].empty()) text += "      " + s.Addresses[i] + "\n";
  }
  if (!s.Links) text += "check: the stories have no link; each headline is its text alone\n";
  for (const LeftOutBlock& block : s.LeftOut) text += "check: " + block.What + ": " + block.Reason + "\n";
  return text;
}
