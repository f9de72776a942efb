#include "engine/last_checked_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headline_bookkeeping.h"

namespace {

int Sign(std::int32_t value) { return (value > 0) - (value < 0); }

}  // namespace

TEST(LastCheckedOrder, StampsSortByTheTimeTheyNameAndTheOthersAfterThemByText) {
  // Oldest first; every pair must compare as the positions do.
  const std::vector<std::string> sorted = {
      "12/31/1999 11:59:59 PM",
      "1/1/2000 12:00:00 AM",   // the first second after midnight
      "6/5/2000 12:05:09 AM",   // still the hour after midnight
      "6/5/2000 9:07:03 AM",
      "6/5/2000 10:00:00 AM",   // as text, before 9:07
      "6/5/2000 12:01:00 PM",
      "6/5/2000 1:00:00 PM",
      "6/5/2000 11:59:59 PM",
      "9/30/2026 9:00:00 AM",
      "12/9/2026 9:00:00 AM",   // as text, December before September
      "12/10/2026 9:00:00 AM",  // and the 10th before the 9th
      "",                       // never checked
      "13/1/2000 1:00:00 AM",   // no month 13
      "6/5/2000 0:30:00 AM",    // no hour 0 on a twelve-hour clock
      "6/5/2000 9:00:00 am",
      "6/5/2000 9:07 AM",
      "6/5/2000 9:7:03 AM",
      "yesterday",
  };
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    for (std::size_t j = 0; j < sorted.size(); ++j) {
      SCOPED_TRACE(sorted[i] + " | " + sorted[j]);
      EXPECT_EQ(Sign(CompareLastChecked(sorted[i], sorted[j])), (i > j) - (i < j));
    }
  }
}

TEST(LastCheckedOrder, EveryStampAChecksWritesNamesItsMoment) {
  // Through a whole day, noon's first minute aside (written "AM", so read as midnight's).
  std::int64_t previous = -1;
  for (int hour = 0; hour < 24; ++hour) {
    for (int minute : {1, 30, 59}) {
      const std::string stamp = FormatLastChecked(LocalTime{2026, 12, 25, hour, minute, 7});
      SCOPED_TRACE(stamp);
      const std::optional<std::int64_t> moment = LastCheckedMoment(stamp);
      ASSERT_TRUE(moment.has_value());
      EXPECT_GT(*moment, previous);
      previous = *moment;
    }
  }
  EXPECT_EQ(LastCheckedMoment(FormatLastChecked(LocalTime{2026, 12, 25, 12, 0, 30})),
            LastCheckedMoment("12/25/2026 12:00:30 AM"));
}
