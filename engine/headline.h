#pragma once

#include <string>

struct Headline {
  std::string Text;
  bool IsNew = false;   // not among the site's headlines before the check that found it
  bool IsRead = false;  // the user marked the site's news read

  friend bool operator==(const Headline&, const Headline&) = default;
};
