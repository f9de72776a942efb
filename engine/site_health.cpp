/*
 * Keeps a site's recent check results and turns them into stored text and back. Record adds a
 * finished check, moves the failing streak on and drops the oldest entries. EncodeHistory and
 * DecodeHistory share one line format, so a change to either, or to the outcome words, must keep
 * lines already stored readable.
 */
#include "engine/site_health.h"

#include <charconv>
#include <iterator>
#include <limits>
#include <utility>

namespace {

// Indexed by CheckOutcome's value in both directions, so the order must match the enum's.
constexpr const char* kWords[] = {"ok", "failed", "empty", "unchanged", "deferred"};

// The next blank-ended word of |line| from |at|, which moves past it and its blank.
std::string_view Word(std::string_view line, std::size_t& at) {
  // Two blanks in a row give an empty word, which the number and outcome readers both refuse.
  const std::size_t blank = line.find(' ', at);
  const std::size_t end = blank == std::string_view::npos ? line.size() : blank;
  const std::string_view word = line.substr(at, end - at);
  at = blank == std::string_view::npos ? line.size() : blank + 1;
  return word;
}

template <typename Number>
bool ReadNumber(std::string_view word, Number& out) {
  if (word.empty()) return false;
  const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  // The whole word must be a number: "12x" stops early and a value too large for Number sets
  // error, so both fail.
  return error == std::errc() && stop == word.data() + word.size();
}

bool ReadEntry(std::string_view line, HealthEntry& entry) {
  std::size_t at = 0;
  if (!ReadNumber(Word(line, at), entry.When)) return false;
  if (!OutcomeFromWord(Word(line, at), entry.Outcome)) return false;
  if (!ReadNumber(Word(line, at), entry.Headlines)) return false;
  if (!ReadNumber(Word(line, at), entry.NewHeadlines)) return false;
  // The reason comes last because it may hold blanks itself; it takes the rest of the line, which
  // may be empty.
  entry.Reason.assign(line.substr(at));
  return true;
}

}  // namespace

const char* OutcomeWord(CheckOutcome outcome) { return kWords[static_cast<int>(outcome)]; }

bool OutcomeFromWord(std::string_view word, CheckOutcome& outcome) {
  for (int i = 0; i < static_cast<int>(std::size(kWords)); ++i) {
    if (word == kWords[i]) {
      outcome = static_cast<CheckOutcome>(i);
      return true;
    }
  }
  return false;
}

std::int32_t SiteHealth::Record(HealthEntry entry) {
  const std::int32_t before = Streak;
  if (IsFailing(entry.Outcome)) {
    // Only the first failure of a streak sets its start; later ones just count, so Streak can pass
    // kHistoryLength.
    if (Streak == 0) FailingSince = entry.When;
    if (Streak < std::numeric_limits<std::int32_t>::max()) ++Streak;
  } else {
    LastOk = entry.When;
    FailingSince = 0;
    Streak = 0;
  }
  History.push_back(std::move(entry));
  // With 21 entries, the end minus 20 is the second one, so just the oldest goes.
  if (History.size() > kHistoryLength) History.erase(History.begin(), History.end() - kHistoryLength);
  return before;
}

std::string EncodeHistory(const std::vector<HealthEntry>& history) {
  std::string out;
  for (const HealthEntry& entry : history) {
    out += std::to_string(entry.When);
    out += ' ';
    out += OutcomeWord(entry.Outcome);
    out += ' ';
    out += std::to_string(entry.Headlines);
    out += ' ';
    out += std::to_string(entry.NewHeadlines);
    out += ' ';
    // A line break would start another entry, a zero would end the stored text.
    for (const char c : entry.Reason) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    out += '\n';
  }
  return out;
}

std::vector<HealthEntry> DecodeHistory(std::string_view text) {
  std::vector<HealthEntry> history;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    HealthEntry entry;
    if (ReadEntry(line, entry)) history.push_back(std::move(entry));
  }
  if (history.size() > SiteHealth::kHistoryLength) {
    history.erase(history.begin(), history.end() - SiteHealth::kHistoryLength);
  }
  return history;
}
