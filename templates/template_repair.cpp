/*
 * Filters old headline texts down to those in the page's visible text, runs SuggestTemplate on
 * small sets of them and keeps the best-scoring result. Filter and score both compare folded text.
 * On failure Suggestion.Missing holds the explanation, Examples stays empty and Recovered stays
 * zero.
 */
#include "templates/template_repair.h"

#include <algorithm>

#include "templates/visible_text_index.h"

namespace {

// How many of |texts| the suggestion's headlines show, compared as the index compares.
std::size_t Recovered(const TemplateSuggestion& suggestion, const std::vector<std::string>& texts) {
  std::vector<std::string> shown;
  shown.reserve(suggestion.Texts.size());
  for (const std::string& text : suggestion.Texts) shown.push_back(VisibleTextIndex::Fold(text));
  std::size_t count = 0;
  for (const std::string& text : texts) {
    const std::string folded = VisibleTextIndex::Fold(text);
    // A text listed twice counts twice, so the total can reach texts.size().
    count += std::find(shown.begin(), shown.end(), folded) != shown.end() ? 1 : 0;
  }
  return count;
}

}  // namespace

TemplateRepair RepairTemplate(std::string_view page, const std::vector<std::string>& texts,
                              std::string_view page_address) {
  TemplateRepair repair;
  const VisibleTextIndex index(page);
  for (const std::string& text : texts) {
    if (repair.OnPage.size() == kMaxRepairExamples) break;
    const std::string folded = VisibleTextIndex::Fold(text);
    // One hit is enough to prove presence; the unfolded text is kept, since SuggestTemplate folds
    // its examples itself.
    if (!folded.empty() && !index.Find(folded, 1).empty()) repair.OnPage.push_back(text);
  }
  if (repair.OnPage.empty()) {
    repair.Suggestion.Missing.Reason = "none of the headlines it had stands on the page now";
    return repair;
  }
  // The first text alone, then with each other one as the second example: more stories
  // given back wins, then fewer examples and fewer headlines besides.
  std::vector<std::vector<std::string>> tries{{repair.OnPage.front()}};
  for (std::size_t i = 1; i < repair.OnPage.size(); ++i) tries.push_back({repair.OnPage.front(), repair.OnPage[i]});
  bool found = false;
  for (const std::vector<std::string>& examples : tries) {
    TemplateSuggestion suggestion = SuggestTemplate(page, examples, page_address);
    if (!suggestion.Found) {
      // A failure is kept only until some try succeeds, so it cannot overwrite a usable
      // suggestion.
      if (!found) repair.Suggestion = std::move(suggestion);
      continue;
    }
    const std::size_t recovered = Recovered(suggestion, repair.OnPage);
    // After 3 recovered with 20 headlines, a try with 3 and 12 replaces it, but one with 3 and 20
    // does not: full ties keep the earlier try.
    const bool better =
        !found || recovered > repair.Recovered ||
        (recovered == repair.Recovered && suggestion.Headlines.size() < repair.Suggestion.Headlines.size());
    if (better) {
      repair.Suggestion = std::move(suggestion);
      repair.Examples = examples;
      repair.Recovered = recovered;
      found = true;
    }
    if (repair.Recovered == repair.OnPage.size()) break;
  }
  return repair;
}
