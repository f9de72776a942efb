#pragma once

#include <string>

#include "engine/site.h"

// How the last check of a site went, in the words every part of the program uses for
// it: the command's run lines and the window's status bar say the same.
CheckOutcome OutcomeOf(const CheckReport& report);

// "connection refused", "HTTP 503", "the template matched nothing", ... for a failed or
// empty check; "3 headlines, 1 new" for one that gave headlines, "unchanged, 3
// headlines" for one whose server said the page had not changed.
std::string OutcomeDetail(const CheckReport& report);

// The check as a site's history keeps it.
HealthEntry HealthEntryOf(const CheckReport& report);
