#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The longest wait a server's Retry-After is taken for: a site asked to wait longer is
// asked again a day later.
inline constexpr std::int64_t kMaxRetryAfterSeconds = 24 * 60 * 60;

// How many seconds a Retry-After value asks to wait, from |now| (seconds since 1970 UTC):
// a number of seconds, or an HTTP date (the IMF form, or the older RFC 850 and asctime
// forms), capped at kMaxRetryAfterSeconds; a date already past is 0. None for anything
// else.
std::optional<std::int64_t> RetryAfterSeconds(std::string_view value, std::int64_t now);

// Seconds since 1970 UTC of an HTTP date, or none when |text| is not one.
std::optional<std::int64_t> ParseHttpDate(std::string_view text);
