/*
 * Checks how a Retry-After value becomes a number of seconds to wait, given the current time, and
 * how HTTP dates become seconds since 1970. A table pairs value and time with the expected wait,
 * where an empty optional means the value was refused.
 */
#include <gtest/gtest.h>

#include <optional>

#include "fetch/retry_after.h"

TEST(RetryAfter, SecondsOrAnHttpDateCappedAtADay) {
  // 1994-11-06 08:49:37 UTC
  constexpr std::int64_t kDate = 784111777;
  struct Case {
    const char* value;
    std::int64_t now;
    std::optional<std::int64_t> seconds;
  };
  // A date counts from now, so kDate - 90 gives 90, and a past date gives 0 rather than a negative
  // wait. The 23-digit number doesn't fit in 64 bits, yet ends at the cap instead of being
  // refused.
  const Case cases[] = {
      {"120", 0, 120},
      {"  0  ", 0, 0},
      {"86400", 0, 86400},
      {"86401", 0, kMaxRetryAfterSeconds},
      {"99999999999999999999999", 0, kMaxRetryAfterSeconds},
      {"Sun, 06 Nov 1994 08:49:37 GMT", kDate - 90, 90},
      {"Sunday, 06-Nov-94 08:49:37 GMT", kDate - 90, 90},
      {"Sun Nov  6 08:49:37 1994", kDate - 90, 90},
      {"sun, 06 nov 1994 08:49:37 gmt", kDate - 1, 1},
      {"Sun, 06 Nov 1994 08:49:37 GMT", kDate + 10, 0},  // already past
      {"Sun, 06 Nov 1994 08:49:37 GMT", kDate - 2 * 86400, kMaxRetryAfterSeconds},
      {"", 0, std::nullopt},
      {"-5", 0, std::nullopt},
      {"1.5", 0, std::nullopt},
      {"soon", 0, std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37", 0, std::nullopt},
      {"Sun, 06 Foo 1994 08:49:37 GMT", 0, std::nullopt},
      {"Sun, 32 Nov 1994 08:49:37 GMT", 0, std::nullopt},
      {"Sun, 06 Nov 1994 25:49:37 GMT", 0, std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GMT trailing", 0, std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.value);
    EXPECT_EQ(RetryAfterSeconds(test.value, test.now), test.seconds);
  }
  EXPECT_EQ(ParseHttpDate("Thu, 01 Jan 1970 00:00:00 GMT"), 0);
  // 2000 is a leap year although it divides by 100, because it also divides by 400.
  EXPECT_EQ(ParseHttpDate("Tue, 29 Feb 2000 23:59:59 GMT"), 951868799);
}
