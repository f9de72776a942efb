#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "templates/template_suggestion.h"

// A suggestion for a site whose page changed, from the texts of headlines it had: those
// that still stand on the page (the first kMaxRepairExamples of them, in the order given)
// are the examples, one or two at a time, and the suggestion that gives most of them back
// is kept.
inline constexpr std::size_t kMaxRepairExamples = 5;

struct TemplateRepair {
  TemplateSuggestion Suggestion;
  std::vector<std::string> OnPage;    // the texts that stand on the page, at most five
  std::vector<std::string> Examples;  // those the suggestion was made from
  std::size_t Recovered = 0;          // how many of OnPage its headlines give back
};

TemplateRepair RepairTemplate(std::string_view page, const std::vector<std::string>& texts,
                              std::string_view page_address = {});
