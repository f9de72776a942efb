#pragma once

#include <cstdint>
#include <string>

#include "engine/site_health.h"

// A site's health in words, as the command's status lines, the window's info tip and
// its balloons say it. Moments are seconds since 1970 UTC, shown in local time against
// |now|: "12:40" on the same day, "23 Dec 09:00" in the same year, else "23 Dec 2023 09:00".
std::string FormatMoment(std::int64_t moment, std::int64_t now);

// "3 checks", "1 check".
std::string CheckCount(std::int32_t count);

// One entry in a few words: "failed: HTTP 503", "ok: 14 headlines, 2 new", "unchanged".
std::string EntryText(const HealthEntry& entry);

// The word a status line starts with: "ok" (for unchanged too), "failing", "empty", or
// "unchecked" before the first check.
const char* StatusWord(const SiteHealth& health);

// After the status word and the name: "14 headlines, checked 12:40" for a site that
// works; "since 23 Dec 09:00 (6 checks): HTTP 503; last worked 22 Dec 18:00" (or "never
// worked") for a failing or empty one; "not checked yet".
std::string StatusDetail(const SiteHealth& health, std::int64_t now);

// The info tip of a site's row: the last outcome with its reason, since when it fails,
// when it last worked, then the last outcomes newest first, a line each, lines ended by
// CR LF. Empty before the first check.
std::string HealthTip(const SiteHealth& health, std::int64_t now);
