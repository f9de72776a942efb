/*
 * Puts a SiteHealth into words for status lines and tips. StatusWord, StatusDetail and HealthTip
 * each start from the newest history entry and branch on its outcome, sharing FormatMoment for
 * times and small helpers for plurals. The health is only read, and callers pass |now|, so that
 * all moments in one text are measured against the same time.
 */
#include "engine/site_health_text.h"

#include <cstdio>

#include "engine/headline_bookkeeping.h"

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string Count(std::uint32_t n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

std::string LastWorked(const SiteHealth& health, std::int64_t now) {
  return health.LastOk == 0 ? std::string("never worked") : "last worked " + FormatMoment(health.LastOk, now);
}

}  // namespace

std::string FormatMoment(std::int64_t moment, std::int64_t now) {
  const LocalTime at = LocalTimeAt(moment);
  const LocalTime today = LocalTimeAt(now);
  // A month outside 1 to 12 falls back to January, so kMonths is never indexed out of bounds.
  const int month = at.month >= 1 && at.month <= 12 ? at.month - 1 : 0;
  char buffer[64];
  // Calendar days are compared, not elapsed hours: at 00:10, a check from 23:50 the evening before
  // is shown with its date.
  if (at.year == today.year && at.month == today.month && at.day == today.day) {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", at.hour, at.minute);
  } else if (at.year == today.year) {
    std::snprintf(buffer, sizeof buffer, "%d %s %02d:%02d", at.day, kMonths[month], at.hour, at.minute);
  } else {
    std::snprintf(buffer, sizeof buffer, "%d %s %d %02d:%02d", at.day, kMonths[month], at.year, at.hour, at.minute);
  }
  return buffer;
}

std::string CheckCount(std::int32_t count) {
  return std::to_string(count) + (count == 1 ? " check" : " checks");
}

std::string EntryText(const HealthEntry& entry) {
  std::string text = OutcomeWord(entry.Outcome);
  switch (entry.Outcome) {
    case CheckOutcome::Ok:
      return text + ": " + Count(entry.Headlines, "headline") + ", " + std::to_string(entry.NewHeadlines) + " new";
    case CheckOutcome::Failed:
    case CheckOutcome::Empty: return entry.Reason.empty() ? text : text + ": " + entry.Reason;
    case CheckOutcome::Unchanged:
    case CheckOutcome::Deferred: break;
  }
  return text;
}

const char* StatusWord(const SiteHealth& health) {
  const HealthEntry* last = health.Last();
  // A streak can be set while the history is empty; such a site is called failing, not unchecked.
  if (last == nullptr) return health.Streak > 0 ? "failing" : "unchecked";
  switch (last->Outcome) {
    case CheckOutcome::Failed: return "failing";
    case CheckOutcome::Empty: return "empty";
    case CheckOutcome::Ok:
    case CheckOutcome::Unchanged:
    case CheckOutcome::Deferred: break;
  }
  return "ok";
}

std::string StatusDetail(const SiteHealth& health, std::int64_t now) {
  const HealthEntry* last = health.Last();
  if (last == nullptr) return "not checked yet";
  if (!IsFailing(last->Outcome)) {
    // Unchanged comes here too, with the headline count its own entry holds.
    return Count(last->Headlines, "headline") + ", checked " + FormatMoment(last->When, now);
  }
  // A FailingSince of 0 means no known start, so the newest failing check stands in for it.
  const std::int64_t since = health.FailingSince != 0 ? health.FailingSince : last->When;
  return "since " + FormatMoment(since, now) + " (" + CheckCount(health.Streak) + "): " + last->Reason + "; " +
         LastWorked(health, now);
}

std::string HealthTip(const SiteHealth& health, std::int64_t now) {
  const HealthEntry* last = health.Last();
  if (last == nullptr) return {};
  std::string tip = "Last check " + FormatMoment(last->When, now) + ": " + EntryText(*last) + "\r\n";
  if (IsFailing(last->Outcome)) {
    const std::int64_t since = health.FailingSince != 0 ? health.FailingSince : last->When;
    tip += "Failing since " + FormatMoment(since, now) + " (" + CheckCount(health.Streak) + ")\r\n";
  }
  tip += health.LastOk == 0 ? std::string("Never worked") : "Last worked " + FormatMoment(health.LastOk, now);
  tip += "\r\n";
  // The history is oldest first, so it is walked backwards; the newest entry shows again here,
  // below the summary.
  for (auto entry = health.History.rbegin(); entry != health.History.rend(); ++entry) {
    tip += "\r\n" + FormatMoment(entry->When, now) + "  " + EntryText(*entry);
  }
  return tip;
}
