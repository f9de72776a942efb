#pragma once

#include <cstdint>

#include "fetch/page_fetcher.h"

struct SiteStoredFields;

// What a site keeps to spare its server: the validators of its last complete answer, to
// ask next time whether the page changed, and how long the server asked to be left alone.
struct SitePoliteFields {
  PageValidators Validators;
  // ValidatorsKeyOf the site when the validators were kept: an answer read with another
  // address or other templates tells nothing about what those would make of the page.
  std::uint64_t ValidatorsKey = 0;
  bool AlwaysDownload = false;  // the user's: never ask, for a server that answers wrongly
  // Seconds since 1970 UTC before which its server asked not to be asked again; 0: none.
  std::int64_t NotBefore = 0;

  bool operator==(const SitePoliteFields&) const = default;
};

// A hash of what turns the page into headlines: the Data URL and the three templates.
std::uint64_t ValidatorsKeyOf(const SiteStoredFields& site);

// The validators a check of |site| sends: none for a site that asks never, that has no
// headlines to keep, or whose address or templates changed since they were kept.
PageValidators ValidatorsToSend(const SiteStoredFields& site);

// True while the server of |site| asked to wait, at |now| (seconds since 1970 UTC).
bool IsDeferred(const SiteStoredFields& site, std::int64_t now);
