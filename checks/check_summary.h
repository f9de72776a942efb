#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/site.h"
#include "engine/site_health.h"

// What one finished check did to its site, taken under the data lock when its results
// were, so that what follows (the after-check commands, the window's balloons) needs
// neither the lock nor the site, which may be gone by then.
struct CheckSummary {
  struct NewHeadline {
    std::string Title;  // what a browser shows of it
    std::string Link;   // its first link made absolute, or the site's Link URL
  };

  SiteId Site = 0;  // the collection's site
  std::string Name;
  HealthEntry Entry;
  bool Recorded = false;           // false for an aborted check, which the history skips
  std::int32_t Streak = 0;         // after this check
  std::int32_t StreakBefore = 0;
  std::int64_t FailingSince = 0;  // after this check
  std::int64_t LastOk = 0;
  std::vector<NewHeadline> New;   // the headlines this check found new, in page order
};

// The summary of the check whose results |site| has just taken; |streak_before| is the
// site's streak before the check was recorded. Under the data lock.
CheckSummary SummarizeCheck(const Site& site, const HealthEntry& entry, bool recorded, std::int32_t streak_before);

// The new headlines as the command's file holds them: "TITLE\tLINK\n" each, in UTF-8 as
// the page was decoded to.
std::string NewHeadlinesText(const CheckSummary& summary);

// Environment variables a command started after the check is given, besides the
// program's own: TARVO_SITE, TARVO_OUTCOME, TARVO_REASON, TARVO_NEW, TARVO_HEADLINES
// (|headlines_path|) and TARVO_STREAK.
using CommandEnvironment = std::vector<std::pair<std::string, std::string>>;
CommandEnvironment CheckEnvironment(const CheckSummary& summary, const std::string& headlines_path);
