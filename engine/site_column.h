#pragma once

#include <cstdint>

// The columns of a site's row, in the order the list shows them.
enum class SiteColumn : std::int32_t { Name, LastChecked, Headlines, UnreadHeadlines, News };

inline constexpr std::int32_t kSiteColumnCount = 5;

constexpr std::int32_t ColumnIndex(SiteColumn column) { return static_cast<std::int32_t>(column); }
