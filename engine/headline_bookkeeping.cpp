#include "engine/headline_bookkeeping.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <new>
#include <string_view>

#include "templates/reference_template.h"
#include "engine/site.h"
#include "templates/template_matching.h"
#include "templates/visible_text.h"

std::size_t ParsePage(Site& site, std::string_view page, std::string_view page_address, std::int64_t now) {
  const FieldList fields = MatchFields(page, site.Template);
  MergeHeadlines(site, BuildHeadlines(site.HeadlineTemplate, fields, page_address), now);
  site.News = BuildNews(site.InternalNewsTemplate, fields, page_address);
  if (!site.Headlines.empty()) RememberExampleTexts(site);
  return static_cast<std::size_t>(
      std::count_if(fields.begin(), fields.end(), [](const auto& f) { return !f.empty(); }));
}

void RememberExampleTexts(Site& site) {
  std::vector<const Headline*> newest;
  newest.reserve(site.Headlines.size());
  for (const Headline& headline : site.Headlines) newest.push_back(&headline);
  std::stable_sort(newest.begin(), newest.end(),
                   [](const Headline* a, const Headline* b) { return a->Seen > b->Seen; });
  std::vector<std::string> texts;
  for (const Headline* headline : newest) {
    if (texts.size() == kMaxExampleTexts) break;
    // One line each: a visible text never holds a line break.
    std::string text = VisibleText(headline->Text);
    if (!text.empty()) texts.push_back(std::move(text));
  }
  SetExampleTexts(site, texts);
}

void SetExampleTexts(Site& site, const std::vector<std::string>& texts) {
  site.ExampleTexts.clear();
  std::size_t kept = 0;
  for (const std::string& text : texts) {
    if (text.empty() || text.find('\n') != std::string::npos || text.find('\0') != std::string::npos) continue;
    if (kept++ == kMaxExampleTexts) break;
    if (!site.ExampleTexts.empty()) site.ExampleTexts.push_back('\n');
    site.ExampleTexts += text;
  }
}

std::vector<std::string> ExampleTextsOf(const Site& site) {
  std::vector<std::string> texts;
  std::string_view rest = site.ExampleTexts;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end != 0) texts.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return texts;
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
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
  const std::uint64_t low = a * b;
  const std::uint64_t high =
      (a >> 32) * (b >> 32) + (((a & 0xFFFFFFFF) * (b >> 32)) >> 32) + (((a >> 32) * (b & 0xFFFFFFFF)) >> 32);
  return low ^ high;
#endif
}

constexpr std::uint64_t kSecret[4] = {0xa0761d6478bd642f, 0xe7037ed1a0b428db, 0x8ebc6af09c88c6e3, 0x589965cc75374cc3};

// wyhash-like: 16 bytes per step through a full 64 x 64-bit multiply.
inline std::uint64_t HashBytes(std::string_view text) {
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

// The usual hash, called directly so that it is inlined into the probes.
struct DefaultHash {
  std::uint64_t operator()(std::string_view text) const { return HashBytes(text); }
};

inline void Prefetch(const void* at) {
#if defined(__GNUC__)
  __builtin_prefetch(at);
#else
  (void)at;
#endif
}

// The read state of the first old headline with a text, or none; with when it was seen.
struct Match {
  enum State { None, Unread, Read } state = None;
  std::int64_t seen = 0;
};

// An index of the texts of a headline list for exact lookups: open addressing with linear
// probing in a power-of-two table at most half full. A slot holds what a lookup needs
// without going back to the list: the text's bytes and length, 31 bits of its hash and
// the read state of the first headline with that text, so that only a hash match reads a
// text, from its own bytes.
//
// Lookups of a long list miss the caches at every step; both building and looking up
// therefore hash a few texts ahead and fetch their slots, and the text in a slot, early.
template <typename Hash>
class TextIndex {
 public:
  TextIndex(const std::vector<Headline>& headlines, Hash hash) : hash_(hash) {
    std::size_t capacity = 16;
    while (capacity < 2 * headlines.size()) capacity *= 2;
    mask_ = capacity - 1;
    // calloc: a large table comes as fresh zero pages, with no clearing pass.
    slots_.reset(static_cast<Slot*>(std::calloc(capacity, sizeof(Slot))));
    if (!slots_) throw std::bad_alloc();
    std::uint64_t ahead[kRing];
    const std::size_t count = headlines.size();
    for (std::size_t i = 0; i < count && i < kAhead; ++i) ahead[i] = hash_(headlines[i].Text);
    for (std::size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) {
        const std::uint64_t next = ahead[(i + kAhead) % kRing] = hash_(headlines[i + kAhead].Text);
        Prefetch(&slots_[next & mask_]);
      }
      Insert(headlines[i], ahead[i % kRing]);
    }
  }

  // Calls visit(i, match) for i from 0 to count - 1, in order, with the match of text(i).
  template <typename TextAt, typename Visit>
  void FindEach(std::size_t count, TextAt text, Visit visit) const {
    std::uint64_t ahead[kRing];
    for (std::size_t i = 0; i < count && i < kAhead; ++i) ahead[i] = hash_(text(i));
    for (std::size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) {
        const std::uint64_t next = ahead[(i + kAhead) % kRing] = hash_(text(i + kAhead));
        Prefetch(&slots_[next & mask_]);
      }
      if (i + kAhead / 2 < count) {
        // Its slot has arrived by now: fetch the text that a match would compare.
        const Slot& first = slots_[ahead[(i + kAhead / 2) % kRing] & mask_];
        if (first.data != nullptr) Prefetch(first.data);
      }
      visit(i, Find(text(i), ahead[i % kRing]));
    }
  }

 private:
  static constexpr std::size_t kAhead = 8;
  static constexpr std::size_t kRing = 16;  // more than kAhead, a power of two
  static constexpr std::size_t kMaxSlotSize = std::numeric_limits<std::uint32_t>::max();

  struct Slot {
    const char* data;   // null: an empty slot
    std::uint32_t size;
    std::uint32_t key;  // hash bits, and the read state in the lowest bit
    std::int64_t seen;  // of the first headline with the text
  };

  struct FreeSlots {
    void operator()(Slot* slots) const { std::free(slots); }
  };

  static std::uint32_t KeyBits(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32) & ~1u; }

  // A text of 4 GB or more has no slot: it is looked for among the few such texts.
  static bool Fits(std::string_view text) { return text.size() < kMaxSlotSize; }

  // In list order: a text already there keeps the first headline's read state.
  void Insert(const Headline& headline, std::uint64_t hash) {
    const std::string& text = headline.Text;
    if (!Fits(text)) {
      if (Find(text, hash).state == Match::None) long_texts_.push_back(&headline);
      return;
    }
    const std::uint32_t key = KeyBits(hash);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.data == nullptr) {
        slot = Slot{text.data(), static_cast<std::uint32_t>(text.size()), key | (headline.IsRead ? 1u : 0u),
                    headline.Seen};
        return;
      }
      if (Equal(slot, key, text)) return;
    }
  }

  Match Find(std::string_view text, std::uint64_t hash) const {
    if (!Fits(text)) {
      for (const Headline* headline : long_texts_) {
        if (headline->Text == text) return {headline->IsRead ? Match::Read : Match::Unread, headline->Seen};
      }
      return {};
    }
    const std::uint32_t key = KeyBits(hash);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.data == nullptr) return {};
      if (Equal(slot, key, text)) return {(slot.key & 1u) != 0 ? Match::Read : Match::Unread, slot.seen};
    }
  }

  static bool Equal(const Slot& slot, std::uint32_t key, std::string_view text) {
    return (slot.key & ~1u) == key && slot.size == text.size() && std::memcmp(slot.data, text.data(), text.size()) == 0;
  }

  Hash hash_;
  std::unique_ptr<Slot[], FreeSlots> slots_;
  std::size_t mask_ = 0;
  std::vector<const Headline*> long_texts_;
};

template <typename Hash>
void Merge(Site& site, std::vector<std::string>& texts, Hash hash, std::int64_t now) {
  // The old texts stay where they are until the end: the index points into them.
  const std::vector<Headline> old = std::move(site.Headlines);
  site.Headlines.clear();
  site.Headlines.reserve(texts.size());
  if (old.empty()) {
    for (std::string& text : texts) {
      if (!text.empty()) site.Headlines.push_back(Headline{std::move(text), true, false, now});
    }
    return;
  }
  const TextIndex<Hash> index(old, hash);
  index.FindEach(
      texts.size(), [&](std::size_t i) { return std::string_view(texts[i]); },
      [&](std::size_t i, Match match) {
        if (texts[i].empty()) return;
        const bool found = match.state != Match::None;
        site.Headlines.push_back(
            Headline{std::move(texts[i]), !found, match.state == Match::Read, found ? match.seen : now});
      });
}

}  // namespace

std::uint64_t HashHeadlineText(std::string_view text) { return HashBytes(text); }

void MergeHeadlines(Site& site, std::vector<std::string> texts, std::int64_t now) {
  Merge(site, texts, DefaultHash{}, now);
}

void MergeHeadlines(Site& site, std::vector<std::string> texts, HeadlineTextHash hash, std::int64_t now) {
  Merge(site, texts, hash, now);
}

void KeepReadMarks(std::vector<Headline>& checked, const std::vector<Headline>& current) {
  if (current.empty() || checked.empty()) return;
  const TextIndex<DefaultHash> index(current, DefaultHash{});
  index.FindEach(
      checked.size(), [&](std::size_t i) { return std::string_view(checked[i].Text); },
      [&](std::size_t i, Match match) {
        if (match.state == Match::Read) checked[i].IsRead = true;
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

LocalTime LocalTimeAt(std::int64_t moment) {
  const auto at = static_cast<std::time_t>(moment);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &at);
#else
  localtime_r(&at, &tm);
#endif
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalTime CurrentLocalTime() { return LocalTimeAt(static_cast<std::int64_t>(std::time(nullptr))); }

void StampLastChecked(Site& site) { site.LastChecked = FormatLastChecked(CurrentLocalTime()); }

std::int32_t CountUnread(const Site& site) {
  std::int32_t unread = 0;
  for (const Headline& headline : site.Headlines) unread += headline.IsRead ? 0 : 1;
  return unread;
}

void MarkAllRead(Site& site) {
  for (Headline& headline : site.Headlines) headline.IsRead = true;
}
