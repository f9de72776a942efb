#pragma once

#include <cstdint>
#include <vector>

#include "checks/check_summary.h"

// What the tray says after a check, if anything:
// - Failing once a site has failed (or found nothing) |warn_after| checks in a row, once
//   per streak; WorksAgain when a site warned of works again. |warn_after| 0: neither.
// - NewHeadlines after a check that found new headlines, when |notify_new| is on.
// An aborted check says nothing.
struct HealthAlert {
  enum class Kind { Failing, WorksAgain, NewHeadlines };
  Kind What = Kind::Failing;
  SiteId Site = 0;
  std::string Name;
  std::int32_t Streak = 0;        // Failing
  std::int64_t FailingSince = 0;  // Failing
  std::string Reason;             // Failing
  std::uint32_t NewHeadlines = 0;  // NewHeadlines
};

std::vector<HealthAlert> AlertsFor(const CheckSummary& summary, std::uint32_t warn_after, bool notify_new);
