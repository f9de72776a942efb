#include "engine/headline_bookkeeping.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <string_view>

#include "engine/reference_template.h"
#include "engine/site.h"
#include "engine/template_matching.h"

std::size_t ParsePage(Site& site, std::string_view page) {
  const FieldList fields = MatchFields(page, site.Template);
  MergeHeadlines(site, BuildHeadlines(site.HeadlineTemplate, fields));
  site.News = BuildNews(site.InternalNewsTemplate, fields);
  return static_cast<std::size_t>(std::count_if(fields.begin(), fields.end(), [](const auto& f) { return !f.empty(); }));
}

namespace {

std::uint64_t Load64(const char* at) {
  std::uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::uint64_t Load32(const char* at) {
  std::uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The two halves of the full product folded together: every input bit reaches every
// output bit.
std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
#ifdef __SIZEOF_INT128__
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
  const std::uint64_t low = a * b;
  const std::uint64_t high = (a >> 32) * (b >> 32) + (((a & 0xFFFFFFFF) * (b >> 32)) >> 32) + (((a >> 32) * (b & 0xFFFFFFFF)) >> 32);
  return low ^ high;
#endif
}

constexpr std::uint64_t kSecret[4] = {0xa0761d6478bd642f, 0xe7037ed1a0b428db, 0x8ebc6af09c88c6e3, 0x589965cc75374cc3};

// Where a text's entry goes in the index: a power-of-two table, at most half full, of
// the position of the first headline with that text and 32 bits of its hash, so that a
// probe reads a headline's text only when those bits agree. Linear probing.
template <typename Position, typename Hash>
class TextIndex {
 public:
  TextIndex(const std::vector<Headline>& headlines, Hash hash) : headlines_(headlines), hash_(hash) {
    std::size_t capacity = 16;
    while (capacity < 2 * headlines.size()) capacity *= 2;
    mask_ = capacity - 1;
    slots_.reset(new Slot[capacity]());
    for (std::size_t i = 0; i < headlines.size(); ++i) Insert(static_cast<Position>(i));
  }

  // The first headline with exactly these bytes, or none.
  const Headline* Find(std::string_view text) const {
    const std::uint64_t hash = hash_(text);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.position == 0) return nullptr;
      const Headline& headline = headlines_[slot.position - 1];
      if (slot.tag == tag && headline.Text == text) return &headline;
    }
  }

 private:
  struct Slot {
    Position position;  // one past the headline's, 0 for an empty slot
    std::uint32_t tag;
  };

  // Headlines go in in list order, and a text already there keeps its first headline.
  void Insert(Position position) {
    const std::string& text = headlines_[position].Text;
    const std::uint64_t hash = hash_(text);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.position == 0) {
        slot = Slot{static_cast<Position>(position + 1), tag};
        return;
      }
      if (slot.tag == tag && headlines_[slot.position - 1].Text == text) return;
    }
  }

  const std::vector<Headline>& headlines_;
  Hash hash_;
  std::unique_ptr<Slot[]> slots_;
  std::size_t mask_ = 0;
};

template <typename Position, typename Hash>
void Merge(Site& site, std::vector<std::string>& texts, Hash hash) {
  const std::vector<Headline> old = std::move(site.Headlines);
  site.Headlines.clear();
  site.Headlines.reserve(texts.size());
  if (old.empty()) {
    for (std::string& text : texts) {
      if (!text.empty()) site.Headlines.push_back(Headline{std::move(text), true, false});
    }
    return;
  }
  const TextIndex<Position, Hash> index(old, hash);
  for (std::string& text : texts) {
    if (text.empty()) continue;
    const Headline* first = index.Find(text);
    site.Headlines.push_back(Headline{std::move(text), first == nullptr, first != nullptr && first->IsRead});
  }
}

// Positions of 32 bits halve the index; only a list of more than four billion headlines
// needs wider ones.
template <typename Run>
void WithPositionsFor(std::size_t count, Run run) {
  if (count < std::numeric_limits<std::uint32_t>::max()) {
    run(std::uint32_t{});
  } else {
    run(std::uint64_t{});
  }
}

// The usual hash, called directly so that it is inlined into the probes.
struct DefaultHash {
  std::uint64_t operator()(std::string_view text) const;
};

}  // namespace

std::uint64_t HashHeadlineText(std::string_view text) { return DefaultHash{}(text); }

std::uint64_t DefaultHash::operator()(std::string_view text) {
  const char* at = text.data();
  std::size_t left = text.size();
  std::uint64_t state = kSecret[0] ^ Fold(text.size() ^ kSecret[1], kSecret[2]);
  while (left > 16) {
    state = Fold(Load64(at) ^ kSecret[1], Load64(at + 8) ^ state);
    at += 16;
    left -= 16;
  }
  // The last 1 to 16 bytes, read as two words that may overlap.
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (left >= 8) {
    a = Load64(at);
    b = Load64(at + left - 8);
  } else if (left >= 4) {
    a = Load32(at);
    b = Load32(at + left - 4);
  } else if (left > 0) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])); };
    a = (byte(0) << 16) | (byte(left / 2) << 8) | byte(left - 1);
  }
  return Fold(Fold(a ^ kSecret[1], b ^ state) ^ kSecret[3], text.size() ^ kSecret[1]);
}

void MergeHeadlines(Site& site, std::vector<std::string> texts) {
  WithPositionsFor(site.Headlines.size(), [&](auto position) { Merge<decltype(position)>(site, texts, DefaultHash{}); });
}

void MergeHeadlines(Site& site, std::vector<std::string> texts, HeadlineTextHash hash) {
  WithPositionsFor(site.Headlines.size(), [&](auto position) { Merge<decltype(position)>(site, texts, hash); });
}

void KeepReadMarks(std::vector<Headline>& checked, const std::vector<Headline>& current) {
  if (current.empty() || checked.empty()) return;
  WithPositionsFor(current.size(), [&](auto position) {
    const TextIndex<decltype(position), DefaultHash> index(current, DefaultHash{});
    for (Headline& headline : checked) {
      if (headline.IsRead) continue;
      if (const Headline* first = index.Find(headline.Text); first != nullptr && first->IsRead) headline.IsRead = true;
    }
  });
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
