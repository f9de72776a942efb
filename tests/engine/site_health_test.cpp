/*
 * Checks the record of how a site's checks went and the text made from it. Record takes one entry
 * per check and keeps a streak, its start and the last success beside a bounded history;
 * EncodeHistory and DecodeHistory turn that history into lines and back. HealthEntryOf makes an
 * entry from a finished check's report. StatusWord, StatusDetail and HealthTip then put the result
 * into words, with times written relative to a given now.
 */
#include "engine/site_health.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/check_outcome.h"
#include "engine/headline_bookkeeping.h"
#include "engine/site_health_text.h"

namespace {

HealthEntry Entry(std::int64_t when, CheckOutcome outcome, std::string reason = "", std::uint32_t headlines = 0,
                  std::uint32_t fresh = 0) {
  return {when, outcome, std::move(reason), headlines, fresh};
}

}  // namespace

// Record returns the streak as it stood before the new entry: 0 for the first failure, 1 and 2 for
// the next two, and 3 for the working check that ends it. Empty checks count like failed ones.
TEST(SiteHealth, AStreakCountsFailedAndEmptyChecksInARowFromItsFirstAndEndsWithOneThatWorks) {
  SiteHealth health;
  EXPECT_EQ(health.Record(Entry(100, CheckOutcome::Ok, "", 5, 5)), 0);
  EXPECT_EQ(health.Record(Entry(200, CheckOutcome::Failed, "HTTP 503")), 0);
  EXPECT_EQ(health.Record(Entry(300, CheckOutcome::Empty, "the template matched nothing")), 1);
  EXPECT_EQ(health.Record(Entry(400, CheckOutcome::Failed, "timed out")), 2);
  EXPECT_EQ(health.Streak, 3);
  // The time of the streak's first entry, not of its latest, while LastOk stays at the last check
  // that worked.
  EXPECT_EQ(health.FailingSince, 200);
  EXPECT_EQ(health.LastOk, 100);

  // Unchanged is a page that works: it ends the streak as ok does.
  EXPECT_EQ(health.Record(Entry(500, CheckOutcome::Unchanged)), 3);
  EXPECT_EQ(health.Streak, 0);
  EXPECT_EQ(health.FailingSince, 0);
  EXPECT_EQ(health.LastOk, 500);
  EXPECT_EQ(health.Record(Entry(600, CheckOutcome::Failed, "connection refused")), 0);
  EXPECT_EQ(health.FailingSince, 600);
  EXPECT_EQ(health.History.size(), 6u);
  EXPECT_EQ(health.Last()->Reason, "connection refused");
}

// Of 45 entries the last 20 stay, so the oldest one left is 45 - 20 + 1 = 26. Streak and
// FailingSince are kept apart from the history and still reach back to entry 1.
TEST(SiteHealth, KeepsOnlyTheLastTwentyOutcomesButTheStreakGoesOn) {
  SiteHealth health;
  for (int i = 1; i <= 45; ++i) health.Record(Entry(i, CheckOutcome::Failed, "refused " + std::to_string(i)));
  ASSERT_EQ(health.History.size(), SiteHealth::kHistoryLength);
  EXPECT_EQ(health.History.front().When, 26);
  EXPECT_EQ(health.History.back().When, 45);
  EXPECT_EQ(health.Streak, 45);
  EXPECT_EQ(health.FailingSince, 1);
}

TEST(SiteHealth, TheHistoryTextReadsBackAndPassesOverLinesThatDoNotRead) {
  // Values at the edges of the format: a time before 1970, the largest 32-bit count, a reason with
  // two blanks in a row, an empty reason and bytes outside ASCII.
  const std::vector<HealthEntry> history = {Entry(-5, CheckOutcome::Ok, "", 4294967295u, 3),
                                            Entry(1735000000, CheckOutcome::Failed, "HTTP 503  twice blank"),
                                            Entry(1735000600, CheckOutcome::Empty, ""),
                                            Entry(1735001200, CheckOutcome::Unchanged, "caf\xC3\xA9")};
  EXPECT_EQ(DecodeHistory(EncodeHistory(history)), history);

  // A reason's line breaks and zero bytes would end the entry or the stored text.
  const std::string text = EncodeHistory({Entry(7, CheckOutcome::Failed, std::string("a\nb\0c\r", 6))});
  // Line feed, zero byte and carriage return each become one blank, so the last one leaves a blank
  // before the line feed that ends the entry.
  EXPECT_EQ(text, "7 failed 0 0 a b c \n");

  // A line holds time, outcome, headlines, new headlines and reason. A bad line is passed over by
  // itself, and reading goes on with the next. The fifth time does not fit in 64 bits. The entry
  // for 13 has no blank after its counts and the one for 14 has; both read as an empty reason.
  const std::string damaged =
      "x failed 0 0 no time\n"
      "10 broken 0 0 no outcome\n"
      "11 ok -1 0 negative count\n"
      "12 ok 1\n"
      "99999999999999999999 ok 0 0 too late\n"
      "13 empty 0 0\n"
      "\n"
      "14 ok 2 1 \n";
  EXPECT_EQ(DecodeHistory(damaged),
            (std::vector<HealthEntry>{Entry(13, CheckOutcome::Empty), Entry(14, CheckOutcome::Ok, "", 2, 1)}));
}

TEST(SiteHealth, AnEntryOfACheckTakesItsOutcomeReasonAndCounts) {
  CheckReport failed;
  failed.Fetch.Result = FetchReport::Outcome::HttpStatus;
  failed.Fetch.Status = 503;
  failed.CheckedAt = 1234;
  EXPECT_EQ(HealthEntryOf(failed), Entry(1234, CheckOutcome::Failed, "HTTP 503"));

  CheckReport worked;
  worked.Fetch.Result = FetchReport::Outcome::Complete;
  worked.Headlines = 3;
  worked.NewHeadlines = 1;
  worked.CheckedAt = 99;
  EXPECT_EQ(HealthEntryOf(worked), Entry(99, CheckOutcome::Ok, "", 3, 1));

  // The run says "ok: unchanged"; the history keeps that the server did not send the page.
  CheckReport unchanged = worked;
  unchanged.Fetch.Result = FetchReport::Outcome::Unchanged;
  unchanged.NewHeadlines = 0;
  EXPECT_EQ(OutcomeOf(unchanged), CheckOutcome::Ok);
  EXPECT_EQ(HealthEntryOf(unchanged), Entry(99, CheckOutcome::Unchanged, "", 3, 0));
}

TEST(SiteHealthText, SaysHowASiteIsDoingWithTimesRelativeToNow) {
  // Times are passed in rather than read from the clock, so the expected texts do not depend on
  // when the test runs.
  const std::int64_t now = 1767225600 + 12 * 3600;  // a day's noon, local or not
  const std::int64_t earlier = now - 40 * 24 * 3600;

  SiteHealth health;
  EXPECT_STREQ(StatusWord(health), "unchecked");
  EXPECT_EQ(StatusDetail(health, now), "not checked yet");
  EXPECT_EQ(HealthTip(health, now), "");

  health.Record(Entry(earlier, CheckOutcome::Ok, "", 14, 2));
  EXPECT_STREQ(StatusWord(health), "ok");
  // Built with FormatMoment itself, so the expectation holds in whatever time zone the test runs;
  // the test of FormatMoment follows below.
  EXPECT_EQ(StatusDetail(health, now), "14 headlines, checked " + FormatMoment(earlier, now));

  health.Record(Entry(now - 60, CheckOutcome::Failed, "HTTP 503"));
  health.Record(Entry(now, CheckOutcome::Failed, "connection refused"));
  EXPECT_STREQ(StatusWord(health), "failing");
  // The start comes from the first failure of the streak, the reason from the latest one.
  EXPECT_EQ(StatusDetail(health, now), "since " + FormatMoment(now - 60, now) +
                                           " (2 checks): connection refused; last worked " +
                                           FormatMoment(earlier, now));
  // The tip sums up first, then lists the history with the newest entry on top. Lines are parted
  // by CR LF, with none after the last.
  EXPECT_EQ(HealthTip(health, now),
            "Last check " + FormatMoment(now, now) + ": failed: connection refused\r\n"
            "Failing since " + FormatMoment(now - 60, now) + " (2 checks)\r\n"
            "Last worked " + FormatMoment(earlier, now) + "\r\n"
            "\r\n" + FormatMoment(now, now) + "  failed: connection refused"
            "\r\n" + FormatMoment(now - 60, now) + "  failed: HTTP 503"
            "\r\n" + FormatMoment(earlier, now) + "  ok: 14 headlines, 2 new");

  // The streak goes on, now at 3, but the word follows the latest outcome and changes from
  // "failing" to "empty".
  health.Record(Entry(now, CheckOutcome::Empty, "the template matched nothing"));
  EXPECT_STREQ(StatusWord(health), "empty");
}

TEST(SiteHealthText, AMomentShowsOnlyWhatDiffersFromNow) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::int64_t now = 1782907200;  // the middle of a year: sixty days either side stay in it
  // Writes the expected text from the local time fields. The year's form is tried first, as it
  // includes the day; the month counts from 1, hence the - 1 for the table.
  const auto expect = [&](std::int64_t moment, bool day, bool year) {
    const LocalTime at = LocalTimeAt(moment);
    char text[64];
    if (year) {
      std::snprintf(text, sizeof text, "%d %s %d %02d:%02d", at.day, kMonths[at.month - 1], at.year, at.hour,
                    at.minute);
    } else if (day) {
      std::snprintf(text, sizeof text, "%d %s %02d:%02d", at.day, kMonths[at.month - 1], at.hour, at.minute);
    } else {
      std::snprintf(text, sizeof text, "%02d:%02d", at.hour, at.minute);
    }
    EXPECT_EQ(FormatMoment(moment, now), text);
  };
  expect(now, false, false);
  expect(now - 60 * 24 * 3600, true, false);
  expect(now + 60 * 24 * 3600, true, false);
  // 800 days are more than two years, so the year differs in any time zone.
  expect(now - 800 * 24 * 3600, true, true);
  EXPECT_EQ(CheckCount(1), "1 check");
  EXPECT_EQ(CheckCount(6), "6 checks");
}
