#include "engine/polite_fetching.h"

#include <string_view>

#include "engine/site.h"

std::uint64_t ValidatorsKeyOf(const SiteStoredFields& site) {
  // FNV-1a: stored in the settings file, so it must read the same in every build. Each
  // text is followed by a byte no text holds, so that moving bytes between texts shows.
  std::uint64_t hash = 0xcbf29ce484222325;
  const auto mix = [&hash](std::string_view text) {
    for (const char c : text) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3;
    }
    hash ^= 0x100;
    hash *= 0x100000001b3;
  };
  mix(site.DataUrl);
  mix(site.Template);
  mix(site.HeadlineTemplate);
  mix(site.InternalNewsTemplate);
  // Another charset reads the same bytes as another page. None named keeps the key that
  // the validators of a site without one were stored with.
  if (!site.Charset.empty()) mix(site.Charset);
  return hash;
}

PageValidators ValidatorsToSend(const SiteStoredFields& site) {
  const SitePoliteFields& polite = site.Polite;
  if (polite.AlwaysDownload || site.Headlines.empty() || polite.ValidatorsKey != ValidatorsKeyOf(site)) return {};
  return SendableValidators(polite.Validators);
}

bool IsDeferred(const SiteStoredFields& site, std::int64_t now) { return site.Polite.NotBefore > now; }
