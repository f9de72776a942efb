#pragma once

#include "cli/json_writer.h"
#include "engine/site_health.h"

// A site's health as the commands' JSON gives it, as members of the site's object:
//   "last_outcome": "failed" | ... | null, "last_reason": "HTTP 503" | null   (derived)
//   "last_ok": 1735000000 | null, "failing_since": ... | null, "streak": 3,
//   "history": [{"time": 1735000000, "outcome": "failed", "reason": "HTTP 503",
//                "headlines": 0, "new": 0}, ...]   (oldest first)
// Times are seconds since 1970 UTC. The export (and import) carries the stored four;
// the lists and reports add the derived two first.
inline constexpr const char* kLastOutcomeKey = "last_outcome";
inline constexpr const char* kLastReasonKey = "last_reason";
inline constexpr const char* kLastOkKey = "last_ok";
inline constexpr const char* kFailingSinceKey = "failing_since";
inline constexpr const char* kStreakKey = "streak";
inline constexpr const char* kHistoryKey = "history";

inline constexpr const char* kEntryTimeKey = "time";
inline constexpr const char* kEntryOutcomeKey = "outcome";
inline constexpr const char* kEntryReasonKey = "reason";
inline constexpr const char* kEntryHeadlinesKey = "headlines";
inline constexpr const char* kEntryNewKey = "new";

void PutHealthJson(JsonWriter& json, const SiteHealth& health, bool with_last);
