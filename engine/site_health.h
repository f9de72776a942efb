#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a finished check went, in the words every part of the program uses for it.
enum class CheckOutcome : unsigned char {
  Ok,         // the page came and gave headlines
  Failed,     // the download did not give the page
  Empty,      // the page came but gave no headline
  Unchanged,  // the server said the page had not changed since the last check
  Deferred,   // not asked: its server asked to wait; never kept in a history
};

// "ok", "failed", "empty", "unchanged".
const char* OutcomeWord(CheckOutcome outcome);
// The outcome a word names; false for any other text.
bool OutcomeFromWord(std::string_view word, CheckOutcome& outcome);
// Failed and Empty: the site did not give headlines.
inline bool IsFailing(CheckOutcome outcome) {
  return outcome == CheckOutcome::Failed || outcome == CheckOutcome::Empty;
}

// One finished check, as a site's history keeps it.
struct HealthEntry {
  std::int64_t When = 0;  // seconds since 1970 UTC, when the check ended
  CheckOutcome Outcome = CheckOutcome::Ok;
  std::string Reason;  // as `tarvo run` prints it, for a failing check; empty otherwise
  std::uint32_t Headlines = 0;
  std::uint32_t NewHeadlines = 0;

  friend bool operator==(const HealthEntry&, const HealthEntry&) = default;
};

// What a site keeps of its checks: the last outcomes, when it last worked and the run of
// checks in a row that failed or found nothing. Stored with the site; an aborted check
// is never recorded.
struct SiteHealth {
  static constexpr std::size_t kHistoryLength = 20;

  std::vector<HealthEntry> History;  // oldest first, at most kHistoryLength
  std::int64_t LastOk = 0;           // the last check that worked; 0: none known
  std::int64_t FailingSince = 0;     // the first check of the streak; 0 without one
  std::int32_t Streak = 0;           // checks in a row that failed or found nothing

  // The newest entry, or null before the first check.
  const HealthEntry* Last() const { return History.empty() ? nullptr : &History.back(); }
  bool Empty() const { return History.empty() && LastOk == 0 && FailingSince == 0 && Streak == 0; }

  // Adds |entry| as the newest and moves the streak on; returns the streak before it.
  std::int32_t Record(HealthEntry entry);

  friend bool operator==(const SiteHealth&, const SiteHealth&) = default;
};

// The history as one zero-free text, a line per entry, oldest first:
// "WHEN OUTCOME HEADLINES NEW REASON\n", the reason's control characters made blanks.
std::string EncodeHistory(const std::vector<HealthEntry>& history);
// The reverse; a line that does not read is passed over, and only the newest
// kHistoryLength entries are kept.
std::vector<HealthEntry> DecodeHistory(std::string_view text);
