#pragma once

#include <windows.h>
#include <commctrl.h>

// The overlay that marks a failing site's row: a small yellow warning sign in the
// lower left corner of the row's own icon, drawn at the image list's size so that it
// fits whatever size the list's icons have.
inline constexpr int kWarningOverlay = 1;  // its overlay number (1 to 15)

// Adds the sign to |images| and makes it overlay kWarningOverlay; false when it could
// not be drawn or added (the rows then go without it).
bool AddWarningOverlay(HIMAGELIST images);
