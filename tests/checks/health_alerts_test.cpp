/*
 * Feeds AlertsFor with made-up check summaries and compares the alerts it returns, first by kind
 * and order, then field by field. Summary builds the input from an outcome and the failure streak
 * before and after the check; KindsOf reduces the result to its kinds, so one table can cover the
 * rules. Nothing is carried from row to row: whether a warning was given earlier has to follow
 * from the two streak numbers and the threshold.
 */
#include "checks/health_alerts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// FailingSince is set only while the streak is above zero, so a summary of a working site carries
// no start of a failure.
CheckSummary Summary(CheckOutcome outcome, std::int32_t before, std::int32_t after, std::uint32_t fresh = 0,
                     bool recorded = true) {
  CheckSummary summary;
  summary.Site = 7;
  summary.Name = "Flaky";
  summary.Entry = {1000, outcome, IsFailing(outcome) ? "HTTP 503" : "", fresh, fresh};
  summary.Recorded = recorded;
  summary.StreakBefore = before;
  summary.Streak = after;
  summary.FailingSince = after > 0 ? 400 : 0;
  return summary;
}

using Kinds = std::vector<HealthAlert::Kind>;

Kinds KindsOf(const std::vector<HealthAlert>& alerts) {
  Kinds kinds;
  for (const HealthAlert& alert : alerts) kinds.push_back(alert.What);
  return kinds;
}

}  // namespace

TEST(HealthAlerts, WarnOncePerStreakAtTheThresholdAndAgainWhenTheSiteWorks) {
  using K = HealthAlert::Kind;
  const struct {
    const char* name;
    CheckSummary summary;
    // With 3, a streak going from 2 to 3 warns and one going from 3 to 4 does not; a success
    // reports recovery only if the streak before it was at least 3.
    std::uint32_t warn_after;
    bool notify_new;
    Kinds expected;
  } cases[] = {
      {"below the threshold", Summary(CheckOutcome::Failed, 1, 2), 3, false, {}},
      {"at it", Summary(CheckOutcome::Failed, 2, 3), 3, false, {K::Failing}},
      {"past it: said once already", Summary(CheckOutcome::Empty, 3, 4), 3, false, {}},
      {"works after a warning", Summary(CheckOutcome::Ok, 5, 0, 2), 3, false, {K::WorksAgain}},
      {"unchanged works too", Summary(CheckOutcome::Unchanged, 3, 0), 3, false, {K::WorksAgain}},
      {"works after a streak never warned of", Summary(CheckOutcome::Ok, 2, 0), 3, false, {}},
      {"warnings off", Summary(CheckOutcome::Failed, 2, 3), 0, false, {}},
      {"a threshold no streak reaches", Summary(CheckOutcome::Failed, 2, 3), 4294967295u, false, {}},
      {"new headlines told", Summary(CheckOutcome::Ok, 0, 0, 2), 3, true, {K::NewHeadlines}},
      {"works again with news", Summary(CheckOutcome::Ok, 3, 0, 1), 3, true, {K::WorksAgain, K::NewHeadlines}},
      {"nothing new", Summary(CheckOutcome::Ok, 0, 0, 0), 3, true, {}},
      {"an abort says nothing", Summary(CheckOutcome::Failed, 2, 3, 0, false), 3, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KindsOf(AlertsFor(c.summary, c.warn_after, c.notify_new)), c.expected);
  }
  const std::vector<HealthAlert> failing = AlertsFor(Summary(CheckOutcome::Failed, 2, 3), 3, false);
  // Stops here on a wrong size, since the lines below index the first element.
  ASSERT_EQ(failing.size(), 1u);
  EXPECT_EQ(failing[0].Site, 7u);
  EXPECT_EQ(failing[0].Name, "Flaky");
  EXPECT_EQ(failing[0].Streak, 3);
  EXPECT_EQ(failing[0].FailingSince, 400);
  EXPECT_EQ(failing[0].Reason, "HTTP 503");
  EXPECT_EQ(AlertsFor(Summary(CheckOutcome::Ok, 0, 0, 4), 3, true)[0].NewHeadlines, 4u);
}
