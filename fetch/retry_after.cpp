/*
 * Turns the text of a Retry-After header into a wait in seconds. RetryAfterSeconds takes an
 * all-digit value as the wait itself and hands other text to ParseHttpDate, then subtracts the
 * caller's clock from the date it gets. ParseHttpDate moves one Tokens cursor from left to right,
 * so its reads must come in the order of the date's parts. A part that does not fit ends the parse
 * without a value.
 */
#include "fetch/retry_after.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "base/case_fold.h"

namespace {

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Plain comparisons take any char, also a negative one; std::isdigit is undefined for those.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Days from 1970-01-01 to the date, in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // January and February count to the year before, so that a leap day is the last day of its year
  // and shifts no other month.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // March is month 0 here. For 6 November 1994 the month is 8, (153 * 8 + 2) / 5 + 5 makes day
  // 250, and the function returns 9075.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// Reads the text token by token: numbers, words and the separators between them.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // Stops after digits_max digits and leaves the rest for the next read: with a limit of 2, "123"
  // gives 12 and leaves "3", which a following Char(':') refuses. Digits read before a failure are
  // not put back, so the caller has to give up.
  bool Number(int digits_min, int digits_max, int& value) {
    SkipBlanks();
    int digits = 0;
    value = 0;
    while (!text_.empty() && IsDigit(text_.front()) && digits < digits_max) {
      value = value * 10 + (text_.front() - '0');
      text_.remove_prefix(1);
      ++digits;
    }
    return digits >= digits_min;
  }
  bool Word(std::string_view& word) {
    SkipBlanks();
    std::size_t length = 0;
    while (length < text_.size() && ((text_[length] | 0x20) >= 'a' && (text_[length] | 0x20) <= 'z')) ++length;
    word = text_.substr(0, length);
    text_.remove_prefix(length);
    return length > 0;
  }
  bool Char(char c) {
    SkipBlanks();
    if (text_.empty() || text_.front() != c) return false;
    text_.remove_prefix(1);
    return true;
  }
  bool AtEnd() {
    SkipBlanks();
    return text_.empty();
  }

 private:
  void SkipBlanks() {
    while (!text_.empty() && (text_.front() == ' ' || text_.front() == '\t')) text_.remove_prefix(1);
  }
  std::string_view text_;
};

// Only the three-letter form matches, in any case; 0 means that the word is no month.
int MonthNumber(std::string_view word) {
  static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                              "jul", "aug", "sep", "oct", "nov", "dec"};
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (CaseFoldCompare(word, kMonths[i]) == 0) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool Time(Tokens& in, int& hour, int& minute, int& second) {
  return in.Number(2, 2, hour) && in.Char(':') && in.Number(2, 2, minute) && in.Char(':') && in.Number(2, 2, second);
}

}  // namespace

std::optional<std::int64_t> ParseHttpDate(std::string_view text) {
  Tokens in(Trimmed(text));
  std::string_view weekday;
  if (!in.Word(weekday)) return std::nullopt;
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  std::string_view word;
  if (in.Char(',')) {
    // "Sun, 06 Nov 1994 08:49:37 GMT" or "Sunday, 06-Nov-94 08:49:37 GMT"
    if (!in.Number(1, 2, day)) return std::nullopt;
    const bool dashed = in.Char('-');
    if (!in.Word(word) || (month = MonthNumber(word)) == 0) return std::nullopt;
    // The second separator must be like the first: "06-Nov 94" is refused.
    if (dashed != in.Char('-')) return std::nullopt;
    if (!in.Number(2, 4, year)) return std::nullopt;
    // A two-digit year is of this century up to 69, as mail readers take it.
    if (year < 100) year += year < 70 ? 2000 : 1900;
    if (!Time(in, hour, minute, second)) return std::nullopt;
    if (!in.Word(word) || (CaseFoldCompare(word, "gmt") != 0 && CaseFoldCompare(word, "utc") != 0)) {
      return std::nullopt;
    }
  } else {
    // "Sun Nov  6 08:49:37 1994"
    if (!in.Word(word) || (month = MonthNumber(word)) == 0) return std::nullopt;
    if (!in.Number(1, 2, day) || !Time(in, hour, minute, second) || !in.Number(4, 4, year)) return std::nullopt;
  }
  if (!in.AtEnd()) return std::nullopt;
  // Second 60 is let through for a leap second.
  if (day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<std::int64_t> RetryAfterSeconds(std::string_view value, std::int64_t now) {
  const std::string_view text = Trimmed(value);
  if (text.empty()) return std::nullopt;
  if (std::all_of(text.begin(), text.end(), IsDigit)) {
    std::int64_t seconds = 0;
    for (const char c : text) {
      seconds = seconds * 10 + (c - '0');
      // Checked after each digit, so that seconds never passes 864009 and a number of any length
      // cannot overflow.
      if (seconds > kMaxRetryAfterSeconds) return kMaxRetryAfterSeconds;
    }
    return seconds;
  }
  const std::optional<std::int64_t> date = ParseHttpDate(text);
  if (!date) return std::nullopt;
  return std::clamp<std::int64_t>(*date - now, 0, kMaxRetryAfterSeconds);
}
