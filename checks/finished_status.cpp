/*
 * Turns the report of an ended check into one line of status text.
 */
#include "checks/finished_status.h"

#include <cstdio>

#include "engine/check_outcome.h"
#include "engine/site.h"

std::string FinishedStatusText(const Site& job) {
  const CheckOutcome outcome = OutcomeOf(job.Report);
  if (!IsFailing(outcome)) return "Ready";
  // The same 256-character buffer as every other status text.
  char buffer[256];
  // Both formats take the same two arguments; snprintf cuts longer text to 255 characters and
  // still terminates it.
  std::snprintf(buffer, sizeof buffer, outcome == CheckOutcome::Failed ? "Could not check '%s': %s" : "'%s': %s",
                job.Name.c_str(), OutcomeDetail(job.Report).c_str());
  return buffer;
}
