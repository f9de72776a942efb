/*
 * Turns Last Checked stamps into values that can be ordered. ParseLastChecked walks the text left
 * to right with one shared position and yields a 24-hour time, LastCheckedMoment packs that time
 * into one number, and CompareLastChecked orders two stamps by those numbers. A stamp counts only
 * when its form and ranges hold up to its last character.
 */
#include "engine/last_checked_order.h"

#include "base/case_fold.h"
#include "engine/headline_bookkeeping.h"

namespace {

// Reads |min_digits| to |max_digits| digits at |at| into |value|.
bool ReadNumber(std::string_view text, std::size_t& at, std::size_t min_digits, std::size_t max_digits, int& value) {
  const std::size_t start = at;
  value = 0;
  // A digit beyond |max_digits| stays unread, so a month written "123/" stops at 12 and the '/'
  // expected next meets the 3.
  while (at < text.size() && at - start < max_digits && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  return at - start >= min_digits;
}

bool Expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

std::optional<LocalTime> ParseLastChecked(std::string_view stamp) {
  std::size_t at = 0;
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  // Minutes and seconds are always written with two digits.
  const bool parsed = ReadNumber(stamp, at, 1, 2, month) && Expect(stamp, at, '/') &&
                      ReadNumber(stamp, at, 1, 2, day) && Expect(stamp, at, '/') &&
                      ReadNumber(stamp, at, 1, 6, year) && Expect(stamp, at, ' ') &&
                      ReadNumber(stamp, at, 1, 2, hour) && Expect(stamp, at, ':') &&
                      ReadNumber(stamp, at, 2, 2, minute) && Expect(stamp, at, ':') &&
                      ReadNumber(stamp, at, 2, 2, second) && Expect(stamp, at, ' ');
  if (!parsed) return std::nullopt;
  const std::string_view half = stamp.substr(at);
  if (half != "AM" && half != "PM") return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 1 || hour > 12 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  // 12 % 12 is 0, so 12:05 AM becomes hour 0 and 12:05 PM hour 12, while 3 PM becomes 15.
  return LocalTime{year, month, day, hour % 12 + (half == "PM" ? 12 : 0), minute, second};
}

std::optional<std::int64_t> LastCheckedMoment(std::string_view stamp) {
  const std::optional<LocalTime> time = ParseLastChecked(stamp);
  if (!time) return std::nullopt;
  // Every month is given 31 days, so the number orders moments but does not count seconds: from
  // 4/30 to 5/1 it skips a day. The year 2024 alone contributes about 65 billion, hence 64 bits.
  std::int64_t moment = time->year;
  moment = moment * 12 + (time->month - 1);
  moment = moment * 31 + (time->day - 1);
  moment = moment * 24 + time->hour;
  moment = moment * 60 + time->minute;
  return moment * 60 + time->second;
}

std::int32_t CompareLastChecked(std::string_view a, std::string_view b) {
  const std::optional<std::int64_t> first = LastCheckedMoment(a);
  const std::optional<std::int64_t> second = LastCheckedMoment(b);
  if (first && second) return *first < *second ? -1 : *first > *second ? 1 : 0;
  if (first) return -1;
  if (second) return 1;
  return CaseFoldCompare(a, b);
}
