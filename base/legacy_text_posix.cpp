#include "base/legacy_text.h"

// File names and text are bytes here: nothing to convert them from.
std::string LegacyTextAsUtf8(std::string_view text) { return std::string(text); }
