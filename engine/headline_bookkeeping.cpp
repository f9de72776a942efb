#include "engine/headline_bookkeeping.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <unordered_map>

#include "engine/reference_template.h"
#include "engine/site.h"
#include "engine/template_matching.h"

std::size_t ParsePage(Site& site, std::string_view page) {
  const FieldList fields = MatchFields(page, site.Template);
  MergeHeadlines(site, BuildHeadlines(site.HeadlineTemplate, fields));
  site.News = BuildNews(site.InternalNewsTemplate, fields);
  return static_cast<std::size_t>(std::count_if(fields.begin(), fields.end(), [](const auto& f) { return !f.empty(); }));
}

void MergeHeadlines(Site& site, const std::vector<std::string>& texts) {
  const std::vector<Headline> old = std::move(site.Headlines);
  // The first old headline with a given text decides its read state.
  std::unordered_map<std::string_view, bool> read_state;
  read_state.reserve(old.size());
  for (const Headline& headline : old) read_state.try_emplace(headline.Text, headline.IsRead);

  site.Headlines.clear();
  site.Headlines.reserve(texts.size());
  for (const std::string& text : texts) {
    if (text.empty()) continue;
    Headline& headline = site.Headlines.emplace_back(Headline{text, true, false});
    if (const auto found = read_state.find(text); found != read_state.end()) {
      headline.IsNew = false;
      headline.IsRead = found->second;
    }
  }
}

void KeepReadMarks(std::vector<Headline>& checked, const std::vector<Headline>& current) {
  std::unordered_map<std::string_view, bool> read_state;
  read_state.reserve(current.size());
  for (const Headline& headline : current) read_state.try_emplace(headline.Text, headline.IsRead);
  for (Headline& headline : checked) {
    if (const auto found = read_state.find(headline.Text); found != read_state.end() && found->second) {
      headline.IsRead = true;
    }
  }
}

std::string FormatLastChecked(const LocalTime& t) {
  // Noon's first minute is written "AM", every later minute of that hour "PM".
  const bool pm = t.hour > 12 || (t.hour == 12 && t.minute > 0);
  int hour = t.hour;
  if (hour == 0) hour = 12;
  if (hour > 12) hour -= 12;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d/%d/%d %d:%02d:%02d %s", t.month, t.day, t.year, hour, t.minute,
                t.second, pm ? "PM" : "AM");
  return buffer;
}

LocalTime CurrentLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void StampLastChecked(Site& site) { site.LastChecked = FormatLastChecked(CurrentLocalTime()); }

std::int32_t CountUnread(const Site& site) {
  std::int32_t unread = 0;
  for (const Headline& headline : site.Headlines) unread += headline.IsRead ? 0 : 1;
  return unread;
}

void MarkAllRead(Site& site) {
  for (Headline& headline : site.Headlines) headline.IsRead = true;
}
