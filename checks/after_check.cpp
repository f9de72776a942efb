#include "checks/after_check.h"

#include <utility>

#include "checks/command_runner.h"
#include "documents/item_collections.h"
#include "engine/check_outcome.h"
#include "engine/site.h"

AfterCheck::AfterCheck(ItemCollections& collections, CommandRunner& commands)
    : collections_(collections), commands_(commands) {}

AfterCheck::Taken AfterCheck::Take(const Site& job, const Options& options) {
  // The results first: a Write that runs meanwhile writes them, and this result's command
  // waits for a Write that comes after it was noted.
  Taken taken;
  const HealthEntry entry = HealthEntryOf(job.Report);
  {
    std::lock_guard data(collections_.DataLock());
    Site* site = collections_.UpdateCheckedSite(job);
    // An abort says nothing about the site.
    const bool record = site != nullptr && job.Report.Fetch.Result != FetchReport::Outcome::Aborted;
    const std::int32_t streak_before = site != nullptr ? site->Health.Streak : job.Health.Streak;
    if (record) site->Health.Record(entry);
    taken.Summary = SummarizeCheck(site != nullptr ? *site : job, entry, record, streak_before);
    taken.Updated = site;
  }
  std::lock_guard lock(mutex_);
  unwritten_ = true;
  save_ = save_ || options.AutoSave;
  if (!options.Execute.empty()) commands_waiting_.push_back(options.Execute);
  return taken;
}

bool AfterCheck::Unwritten() const {
  std::lock_guard lock(mutex_);
  return unwritten_;
}

void AfterCheck::Write(Writer& writer) {
  bool save = false;
  std::vector<std::string> commands;
  {
    std::lock_guard lock(mutex_);
    unwritten_ = false;
    save = std::exchange(save_, false);
    commands.swap(commands_waiting_);
  }
  writer.WriteDocuments();
  if (save) writer.SaveSettings();
  for (const std::string& command : commands) commands_.Start(command);
}
