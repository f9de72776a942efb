/*
 * Recognises and decodes the health fields of a site record, the counterpart of
 * PutSiteHealthFields. The Is functions tell whether a type and tag belong here, and the Read
 * functions then store the value in a SiteHealth.
 */
#include "persistence/site_health_fields.h"

namespace sf = settings_format;

namespace {

// The cast to unsigned char keeps bytes above 127 from turning negative: 2, 1 gives 2 + 256 = 258.
// At most 8 bytes fit, since a larger shift is undefined.
std::uint64_t LittleEndian(std::string_view bytes) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) bits |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return bits;
}

}  // namespace

bool IsSiteHealthString(unsigned char tag) { return tag == sf::kSiteHealthHistory; }

void ReadSiteHealthString(unsigned char, std::string_view text, SiteHealth& health) {
  health.History = DecodeHistory(text);
}

bool IsSiteHealthValue(unsigned char size, unsigned char tag) {
  switch (tag) {
    case sf::kSiteHealthLastOk:
    case sf::kSiteHealthFailingSince: return size == 8;
    case sf::kSiteHealthStreak: return size == 4;
    default: return false;
  }
}

// The size is tested again because a cut field can arrive short: 3 bytes of a streak leave the old
// value.
void ReadSiteHealthValue(unsigned char tag, std::string_view bytes, SiteHealth& health) {
  const std::uint64_t bits = LittleEndian(bytes);
  switch (tag) {
    case sf::kSiteHealthLastOk:
      if (bytes.size() == 8) health.LastOk = static_cast<std::int64_t>(bits);
      break;
    case sf::kSiteHealthFailingSince:
      if (bytes.size() == 8) health.FailingSince = static_cast<std::int64_t>(bits);
      break;
    case sf::kSiteHealthStreak:
      if (bytes.size() == 4) health.Streak = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
      break;
    default: break;
  }
}
