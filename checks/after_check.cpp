#include "checks/after_check.h"

#include <utility>

#include "checks/command_runner.h"
#include "documents/item_collections.h"
#include "engine/check_outcome.h"
#include "engine/site.h"
#include "files/scratch_files.h"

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
    // An abort says nothing about the site, nor does a check its server asked to wait for.
    const bool record =
        site != nullptr && !job.Report.Deferred && job.Report.Fetch.Result != FetchReport::Outcome::Aborted;
    const std::int32_t streak_before = site != nullptr ? site->Health.Streak : job.Health.Streak;
    if (record) site->Health.Record(entry);
    taken.Summary = SummarizeCheck(site != nullptr ? *site : job, entry, record, streak_before);
    taken.Updated = site;
  }
  Waiting waiting{taken.Summary, {}};
  if (!options.Execute.empty()) waiting.Commands.push_back(options.Execute);
  if (!options.OnNew.empty() && entry.NewHeadlines > 0) waiting.Commands.push_back(options.OnNew);
  if (!options.OnFailure.empty() && IsFailing(entry.Outcome)) waiting.Commands.push_back(options.OnFailure);
  std::lock_guard lock(mutex_);
  unwritten_ = true;
  save_ = save_ || options.AutoSave;
  if (!waiting.Commands.empty()) commands_waiting_.push_back(std::move(waiting));
  return taken;
}

bool AfterCheck::Unwritten() const {
  std::lock_guard lock(mutex_);
  return unwritten_;
}

void AfterCheck::Write(Writer& writer) {
  bool save = false;
  std::vector<Waiting> waiting;
  {
    std::lock_guard lock(mutex_);
    unwritten_ = false;
    save = std::exchange(save_, false);
    waiting.swap(commands_waiting_);
  }
  writer.WriteDocuments();
  if (save) writer.SaveSettings();
  for (const Waiting& check : waiting) {
    if (!headlines_folder_known_) {
      if (headlines_folder_.empty()) headlines_folder_ = UserScratchFolder();
      headlines_folder_known_ = true;
    }
    // One file for all the commands of a check; without a folder the name is empty.
    const std::string headlines =
        CreateScratchFile(headlines_folder_, kHeadlinesFilePrefix, NewHeadlinesText(check.Summary));
    const CommandEnvironment environment = CheckEnvironment(check.Summary, headlines);
    for (const std::string& command : check.Commands) commands_.Start(command, environment);
  }
}

void SweepOldHeadlinesFiles(const std::string& folder) {
  SweepScratchFiles(folder, kHeadlinesFilePrefix, kHeadlinesFileLife);
}
