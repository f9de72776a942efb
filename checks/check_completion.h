#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "checks/after_check.h"
#include "checks/command_runner.h"
#include "checks/status_sink.h"
#include "engine/check_listener.h"

class ItemCollections;
class Site;

// What a finished check needs from the program around it. Every call comes on the
// worker thread, outside the data lock; none may wait for the user-interface thread to
// finish with the check queue.
class CheckCompletionHooks {
 public:
  using AfterCheckOptions = AfterCheck::Options;

  virtual ~CheckCompletionHooks() = default;
  // A copy of AutoSave and Execute, taken however the host guards its options.
  virtual AfterCheckOptions CurrentOptions() = 0;
  // The collection's site took the results of a check (the program refreshes its row).
  virtual void SiteUpdated(const Site* site) { (void)site; }
  // What any finished check did, the site gone meanwhile or not (the program's balloons).
  virtual void SiteChecked(const CheckSummary& summary) { (void)summary; }
  // Asks the host to call CheckCompletion::WriteResults soon, on the thread that owns the
  // output files, the templates and the options.
  virtual void RequestOutputWrite() = 0;
  // The silent run is over.
  virtual void Quit() = 0;

 protected:
  CheckCompletionHooks() = default;
  CheckCompletionHooks(const CheckCompletionHooks&) = default;
  CheckCompletionHooks& operator=(const CheckCompletionHooks&) = default;
};

// The check listener of the program, without any window: shows progress through a
// StatusSink and, when a check ends, copies the results into the site whose identity is
// the job's Origin, has the documents written, the settings saved when asked and then
// the after-check command started (AfterCheck), and ends a silent run after the last site.
class CheckCompletion : public CheckListener {
 public:
  CheckCompletion(ItemCollections& collections, StatusSink& status, CheckCompletionHooks& hooks,
                  CommandRunner& commands);

  void Notify(int event, Site* job, std::int32_t percent) override;

  // Set for a silent run; the program clears it when its window is opened meanwhile.
  void SetSilentRun(bool silent) { silent_run_ = silent; }
  bool SilentRun() const { return silent_run_; }

  // The write that RequestOutputWrite asked for: the documents, the settings when a check
  // asked for a save, then the after-check commands of the checks written.
  void WriteResults(AfterCheck::Writer& writer) { after_check_.Write(writer); }

  // The status texts, at most 255 characters, and the state of a progress percentage.
  static std::string ConnectingText(const std::string& site_name);
  static std::string ProgressText(std::int32_t percent, const std::string& site_name);
  static std::string ReadyText();
  static CheckState ProgressState(std::int32_t percent);

 private:
  void OnFinished(const Site& job);

  ItemCollections& collections_;
  StatusSink& status_;
  CheckCompletionHooks& hooks_;
  AfterCheck after_check_;
  std::atomic<bool> silent_run_{false};
  std::string current_site_name_;  // worker thread only: set by CheckStarted
};
