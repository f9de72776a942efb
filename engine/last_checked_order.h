#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct LocalTime;

// The local time a Last Checked stamp ("M/D/YYYY H:MM:SS AM" or "PM", as a check writes
// it) names; none for a text that is no such stamp. 12:xx AM is the hour after midnight.
std::optional<LocalTime> ParseLastChecked(std::string_view stamp);

// The moment a Last Checked stamp ("M/D/YYYY H:MM:SS AM" or "PM", as a check writes it)
// names, as a number that grows with time; none for a text that is no such stamp. 12:xx
// AM is the hour after midnight.
std::optional<std::int64_t> LastCheckedMoment(std::string_view stamp);

// Negative, zero or positive as |a| was checked before, at the same time as, or after
// |b|. A stamp that names no moment (never checked, or damaged) sorts after every one
// that does, by the case-folded comparison of the texts.
std::int32_t CompareLastChecked(std::string_view a, std::string_view b);
