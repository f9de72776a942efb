#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Site;

// Replaces the site's Headlines and News from a downloaded page (worker thread, on the
// job), and its ExampleTexts when it found any; returns how many of the fields the page
// template cut out hold any text. New
// headlines are seen at |now| (seconds since 1970). |page_address| is where the page was
// read from, after redirects: address references are made absolute against it.
std::size_t ParsePage(Site& site, std::string_view page, std::string_view page_address, std::int64_t now);

// The new list holds exactly the non-empty |texts| in order, moved in; each takes IsRead
// and Seen from the first old headline with the same bytes and is new when there is none,
// seen at |now| (seconds since 1970). Linear time: the old texts are looked up through a
// hash index.
void MergeHeadlines(Site& site, std::vector<std::string> texts, std::int64_t now);

// ExampleTexts from the site's Headlines: their visible texts, newest first (the order
// of the page among those seen at one time), at most kMaxExampleTexts of them.
inline constexpr std::size_t kMaxExampleTexts = 50;
void RememberExampleTexts(Site& site);
// ExampleTexts from |texts| as they are, in their order; empty ones left out.
void SetExampleTexts(Site& site, const std::vector<std::string>& texts);
// The texts ExampleTexts holds, in its order.
std::vector<std::string> ExampleTextsOf(const Site& site);

// The hash of a headline text that the merge's index uses.
std::uint64_t HashHeadlineText(std::string_view text);
using HeadlineTextHash = std::uint64_t (*)(std::string_view text);
// MergeHeadlines with another hash, so that tests can make texts collide: the result is
// the same for any hash, only the time differs.
void MergeHeadlines(Site& site, std::vector<std::string> texts, HeadlineTextHash hash, std::int64_t now);

struct Headline;

// At the copy-back of a check: each of |checked| whose text has a first equal headline in
// |current| that is read becomes read too, so that marks made while the check ran stay.
void KeepReadMarks(std::vector<Headline>& checked, const std::vector<Headline>& current);

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "M/D/YYYY H:MM:SS AM|PM" with noon's first minute written as AM.
std::string FormatLastChecked(const LocalTime& time);
LocalTime CurrentLocalTime();
// The local time of |moment| (seconds since 1970 UTC).
LocalTime LocalTimeAt(std::int64_t moment);
// Sets Last Checked to the current local time.
void StampLastChecked(Site& site);

std::int32_t CountUnread(const Site& site);
void MarkAllRead(Site& site);
