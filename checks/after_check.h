#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "checks/check_summary.h"

class CommandRunner;
class ItemCollections;
class Site;

// What follows every finished check, in the window program and in the headless run
// alike. Take copies the job's results into the collection's site as soon as the check
// ends; Write, called by the host when it writes (at once, or batched with other
// results), writes the documents, then the settings when a result taken asked for it,
// and only then starts the after-check commands of the results it wrote. So a check's
// after-check command always starts once the documents and the settings holding its
// result are written, and sees them.
//
// A command is told how its check went through its environment (CheckEnvironment):
// TARVO_HEADLINES names a file of the check's new headlines, made in the user's scratch
// folder for each check that starts a command, never written again; a later start of
// either program sweeps those older than a day (SweepOldHeadlinesFiles).
class AfterCheck {
 public:
  struct Options {
    Options() = default;
    Options(bool auto_save, std::string execute) : AutoSave(auto_save), Execute(std::move(execute)) {}

    bool AutoSave = true;
    std::string Execute;    // after every check
    std::string OnNew;      // after a check that found new headlines
    std::string OnFailure;  // after a check that failed or found nothing
  };

  // How the host writes; called on the thread that calls Write.
  class Writer {
   public:
    virtual ~Writer() = default;
    virtual void WriteDocuments() = 0;
    virtual void SaveSettings() = 0;

   protected:
    Writer() = default;
    Writer(const Writer&) = default;
    Writer& operator=(const Writer&) = default;
  };

  AfterCheck(ItemCollections& collections, CommandRunner& commands);
  AfterCheck(const AfterCheck&) = delete;
  AfterCheck& operator=(const AfterCheck&) = delete;

  struct Taken {
    const Site* Updated = nullptr;  // the site that took the results; null when it has gone
    CheckSummary Summary;           // what the check did to it
  };

  // Copies the job's headlines, last-checked text and news into the site whose identity
  // is its Origin and records the check's outcome in its health (under the data lock;
  // an aborted check records nothing), and notes for the next Write whether to save and
  // which command to start, from |options| as they are now. When the site has gone
  // meanwhile the rest still happens. Any thread.
  Taken Take(const Site& job, const Options& options);

  // True while a result taken has not been written.
  bool Unwritten() const;

  // Writes the documents, then the settings when a result taken since the last Write was
  // taken with AutoSave, then starts the commands of those results in the order they
  // were taken. One thread at a time: the one that owns the documents and the options.
  void Write(Writer& writer);

  // Where the new headlines' files go; the user's scratch folder (UserScratchFolder)
  // unless set. Before the first Take.
  void SetHeadlinesFolder(std::string folder) { headlines_folder_ = std::move(folder); }

 private:
  struct Waiting {
    CheckSummary Summary;
    std::vector<std::string> Commands;
  };

  ItemCollections& collections_;
  CommandRunner& commands_;
  mutable std::mutex mutex_;  // guards what follows; never held while writing
  bool unwritten_ = false;
  bool save_ = false;
  std::vector<Waiting> commands_waiting_;
  std::string headlines_folder_;  // Write's thread only
  bool headlines_folder_known_ = false;
};

// The names the new headlines' files have, and how long they are kept.
inline constexpr const char* kHeadlinesFilePrefix = "headlines";
inline constexpr std::chrono::hours kHeadlinesFileLife{24};

// Deletes the new headlines' files older than kHeadlinesFileLife in |folder|.
void SweepOldHeadlinesFiles(const std::string& folder);
