#pragma once

#include <cstdint>
#include <string>

struct Headline {
  std::string Text;
  bool IsNew = false;   // not among the site's headlines before the check that found it
  bool IsRead = false;  // the user marked the site's news read
  std::int64_t Seen = 0;  // when a check first found it, in seconds since 1970 UTC; 0: not known

  friend bool operator==(const Headline&, const Headline&) = default;
};
