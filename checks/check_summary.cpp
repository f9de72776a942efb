#include "checks/check_summary.h"

#include <cstdio>

#include "documents/placeholders.h"
#include "templates/visible_text.h"

namespace {

// A title or link never breaks the line it stands on, nor splits its two columns.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

}  // namespace

CheckSummary SummarizeCheck(const Site& site, const HealthEntry& entry, bool recorded, std::int32_t streak_before) {
  CheckSummary summary;
  summary.Site = site.Id;
  summary.Name = site.Name;
  summary.Entry = entry;
  summary.Recorded = recorded;
  summary.Streak = site.Health.Streak;
  summary.StreakBefore = streak_before;
  summary.FailingSince = site.Health.FailingSince;
  summary.LastOk = site.Health.LastOk;
  // A check that did not give the page left the headlines of an earlier one, new marks
  // and all.
  if (entry.NewHeadlines > 0) {
    for (const Headline& headline : site.Headlines) {
      if (headline.IsNew)
        summary.New.push_back({OneLine(VisibleText(headline.Text)), OneLine(StoryUrl(site, headline))});
    }
  }
  return summary;
}

std::string NewHeadlinesText(const CheckSummary& summary) {
  std::string text;
  for (const CheckSummary::NewHeadline& headline : summary.New) {
    text += headline.Title;
    text += '\t';
    text += headline.Link;
    text += '\n';
  }
  return text;
}

CommandEnvironment CheckEnvironment(const CheckSummary& summary, const std::string& headlines_path) {
  return {
      {"TARVO_SITE", summary.Name},
      {"TARVO_OUTCOME", OutcomeWord(summary.Entry.Outcome)},
      {"TARVO_REASON", summary.Entry.Reason},
      {"TARVO_NEW", std::to_string(summary.Entry.NewHeadlines)},
      {"TARVO_HEADLINES", headlines_path},
      {"TARVO_STREAK", std::to_string(summary.Streak)},
  };
}
