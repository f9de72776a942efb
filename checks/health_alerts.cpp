/*
 * Decides from one check's summary which alerts to raise, comparing the streaks before and after
 * the check with the warning threshold.
 */
#include "checks/health_alerts.h"

#include <limits>

std::vector<HealthAlert> AlertsFor(const CheckSummary& summary, std::uint32_t warn_after, bool notify_new) {
  std::vector<HealthAlert> alerts;
  if (!summary.Recorded) return alerts;
  // A threshold past any streak can never be reached.
  const std::int32_t threshold = warn_after > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
                                     ? 0
                                     : static_cast<std::int32_t>(warn_after);
  HealthAlert alert;
  alert.Site = summary.Site;
  alert.Name = summary.Name;
  // Equality, not >=, gives one warning per streak: with a threshold of 3 the third failure warns
  // and the fourth is silent.
  if (threshold > 0 && IsFailing(summary.Entry.Outcome) && summary.Streak == threshold) {
    alert.What = HealthAlert::Kind::Failing;
    alert.Streak = summary.Streak;
    alert.FailingSince = summary.FailingSince;
    alert.Reason = summary.Entry.Reason;
    alerts.push_back(alert);
  }
  // The old streak shows whether a warning was due: with a threshold of 3, a success after 5
  // failures reports, after 2 it does not.
  if (threshold > 0 && !IsFailing(summary.Entry.Outcome) && summary.StreakBefore >= threshold) {
    alert.What = HealthAlert::Kind::WorksAgain;
    alerts.push_back(alert);
  }
  if (notify_new && summary.Entry.NewHeadlines > 0) {
    alert.What = HealthAlert::Kind::NewHeadlines;
    alert.NewHeadlines = summary.Entry.NewHeadlines;
    alerts.push_back(alert);
  }
  return alerts;
}
