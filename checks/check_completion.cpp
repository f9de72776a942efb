/*
 * Turns the events of a running check into status texts and hands a finished check's results on.
 * The start event stores the site's name, which later progress events show, so it has to come
 * first. At the end the results go into the collection before the hooks hear of them, and the
 * write is only requested here; the host performs it later through WriteResults.
 */
#include "checks/check_completion.h"

#include <cstdio>

#include "checks/finished_status.h"
#include "documents/item_collections.h"
#include "engine/site.h"

namespace {

// Counts the terminating null; snprintf cuts what does not fit. "Connecting to site '" takes 20
// characters, so a name over 234 loses the closing quote.
constexpr std::size_t kStatusBufferSize = 256;

}  // namespace

CheckCompletion::CheckCompletion(ItemCollections& collections, StatusSink& status, CheckCompletionHooks& hooks,
                                 CommandRunner& commands)
    : collections_(collections), status_(status), hooks_(hooks), after_check_(collections, commands) {}

std::string CheckCompletion::ConnectingText(const std::string& site_name) {
  char buffer[kStatusBufferSize];
  std::snprintf(buffer, sizeof buffer, "Connecting to site '%s'", site_name.c_str());
  return buffer;
}

std::string CheckCompletion::ProgressText(std::int32_t percent, const std::string& site_name) {
  char buffer[kStatusBufferSize];
  std::snprintf(buffer, sizeof buffer, "%d%% downloaded from '%s'", static_cast<int>(percent), site_name.c_str());
  return buffer;
}

std::string CheckCompletion::ReadyText() { return "Ready"; }

// Lower bounds are inclusive: 24 is Quarter0, 25 is Quarter1, and anything from 75 up is Quarter3.
CheckState CheckCompletion::ProgressState(std::int32_t percent) {
  if (percent < 25) return CheckState::Quarter0;
  if (percent < 50) return CheckState::Quarter1;
  if (percent < 75) return CheckState::Quarter2;
  return CheckState::Quarter3;
}

void CheckCompletion::Notify(int event, Site* job, std::int32_t percent) {
  switch (event) {
    case CheckStarted:
      if (job == nullptr) return;
      current_site_name_ = job->Name;
      status_.ShowStatus(ConnectingText(current_site_name_), CheckState::Connecting);
      return;
    case CheckProgress:
      status_.ShowStatus(ProgressText(percent, current_site_name_), ProgressState(percent));
      return;
    case CheckFinished:
      if (job != nullptr) OnFinished(*job);
      return;
    default:
      return;
  }
}

void CheckCompletion::OnFinished(const Site& job) {
  // A site passed over made no request: nothing to take, write or start; it only counts
  // as done, so that a silent run still ends.
  if (!job.Report.Deferred) {
    // The options are fetched as the check ends, so they can differ from those at its start.
    const AfterCheck::Taken taken = after_check_.Take(job, hooks_.CurrentOptions());
    // No row to refresh when the site has gone meanwhile.
    if (taken.Updated != nullptr) hooks_.SiteUpdated(taken.Updated);
    hooks_.SiteChecked(taken.Summary);
    hooks_.RequestOutputWrite();
    status_.ShowStatus(FinishedStatusText(job), CheckState::Idle);
  }

  if (silent_run_) {
    bool last = false;
    {
      // The inner block releases the list before Quit, as hooks are called outside the data lock.
      auto sites = collections_.Sites();
      last = !sites->empty() && sites->back()->Id == job.Origin;
    }
    if (last) hooks_.Quit();
  }
}
