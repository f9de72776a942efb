#pragma once

#include <string>

class Site;

// The status text that stays after a check ended, until the next one starts: "Ready"
// only when the page gave headlines, "Could not check 'NAME': REASON" when it could not
// be downloaded, "'NAME': REASON" when it gave none; at most 255 characters.
std::string FinishedStatusText(const Site& job);
