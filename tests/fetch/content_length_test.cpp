#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "fetch/content_length.h"

TEST(ContentLength, ReadsDecimalDigitsInSixtyFourBits) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> length;
  };
  const Case cases[] = {
      {"0", 0},
      {"2000", 2000},
      {" \t42 ", 42},
      {"007", 7},
      // Past 32 bits: read as a 32-bit number this would be 10.
      {"4294967306", std::uint64_t{4294967306}},
      {"18446744073709551615", kLargest},
      // Past 64 bits: larger than any bound, never wrapped into a small length.
      {"18446744073709551616", kLargest},
      {"99999999999999999999999", kLargest},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"10, 10", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.text));
    EXPECT_EQ(ParseContentLength(test.text), test.length);
  }
}
