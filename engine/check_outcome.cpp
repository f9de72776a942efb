/*
 * Sorts a check's report into an outcome, words it, and condenses it into a history entry.
 * OutcomeOf makes the decision and the other two functions call it, so wording and history rest on
 * the same rules. It never returns Unchanged itself: HealthEntryOf turns an Ok into that for the
 * history.
 */
#include "engine/check_outcome.h"

namespace {

std::string Count(std::size_t n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

}  // namespace

CheckOutcome OutcomeOf(const CheckReport& report) {
  // Tested first, so a deferred check is not judged by its fetch result.
  if (report.Deferred) return CheckOutcome::Deferred;
  const FetchReport::Outcome result = report.Fetch.Result;
  if (result != FetchReport::Outcome::Complete && result != FetchReport::Outcome::Unchanged)
    return CheckOutcome::Failed;
  // An unchanged page is judged by its headlines just as a complete one is: 3 give Ok, 0 give
  // Empty.
  return report.Headlines == 0 ? CheckOutcome::Empty : CheckOutcome::Ok;
}

std::string OutcomeDetail(const CheckReport& report) {
  switch (OutcomeOf(report)) {
    case CheckOutcome::Failed: return report.Fetch.Describe();
    case CheckOutcome::Empty:
      return report.Fields == 0 ? std::string("the template matched nothing")
                                : "the headline template made no headline of " + Count(report.Fields, "field");
    case CheckOutcome::Deferred: return "the server asked to wait";
    case CheckOutcome::Ok:
    case CheckOutcome::Unchanged: break;
  }
  if (report.Fetch.Result == FetchReport::Outcome::Unchanged)
    return "unchanged, " + Count(report.Headlines, "headline");
  return Count(report.Headlines, "headline") + ", " + std::to_string(report.NewHeadlines) + " new";
}

HealthEntry HealthEntryOf(const CheckReport& report) {
  HealthEntry entry;
  entry.When = report.CheckedAt;
  entry.Outcome = OutcomeOf(report);
  // The run says "ok: unchanged"; the history keeps that the page was not sent again.
  if (entry.Outcome == CheckOutcome::Ok && report.Fetch.Result == FetchReport::Outcome::Unchanged) {
    entry.Outcome = CheckOutcome::Unchanged;
  }
  // The detail is worked out from the report again, so the switch to Unchanged above does not
  // affect its wording.
  if (IsFailing(entry.Outcome)) entry.Reason = OutcomeDetail(report);
  entry.Headlines = static_cast<std::uint32_t>(report.Headlines);
  entry.NewHeadlines = static_cast<std::uint32_t>(report.NewHeadlines);
  return entry;
}
