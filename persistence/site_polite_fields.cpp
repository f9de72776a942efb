/*
 * Decodes the polite fetching fields that WritePoliteFields stores in a site record. Each function
 * returns true only when it has taken the field, and otherwise leaves the SitePoliteFields as it
 * was.
 */
#include "persistence/site_polite_fields.h"

namespace sf = settings_format;

namespace {

// Undoes the low-byte-first order of the writer: 0, 1 gives 256. It is called only after the size
// has been found to be 8, so no shift exceeds 56.
std::uint64_t LittleEndian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return value;
}

}  // namespace

bool ReadPoliteString(unsigned char tag, std::string_view text, SitePoliteFields& polite) {
  switch (tag) {
    case sf::kSiteETag: polite.Validators.ETag.assign(text); return true;
    case sf::kSiteLastModified: polite.Validators.LastModified.assign(text); return true;
    default: return false;
  }
}

bool ReadPoliteValue(unsigned char tag, std::string_view bytes, SitePoliteFields& polite) {
  switch (tag) {
    case sf::kSiteValidatorsKey:
      if (bytes.size() != 8) return false;
      polite.ValidatorsKey = LittleEndian(bytes);
      return true;
    case sf::kSiteAlwaysDownload:
      if (bytes.size() != 1) return false;
      // Any byte but 0 counts as true, though the writer stores only 1.
      polite.AlwaysDownload = bytes[0] != 0;
      return true;
    case sf::kSiteNotBefore:
      if (bytes.size() != 8) return false;
      polite.NotBefore = static_cast<std::int64_t>(LittleEndian(bytes));
      return true;
    default: return false;
  }
}
