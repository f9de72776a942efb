/*
 * Checks the chosen sites once, in parallel, and reports each result as it arrives. Run copies
 * every site into a job, ParallelChecks hands the finished jobs back one at a time, and AfterCheck
 * takes each into the collections before OutcomeReport prints it. Writing is separate from taking:
 * AfterCheck calls a Writer, at most about once a second during the loop and once more at the end,
 * and both writers pass the work to one Outputs object, which remembers failures for the exit
 * status. A stop request ends the loop early but still goes through the final write.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/file_descriptor.h"
#include "checks/after_check.h"
#include "checks/command_runner.h"
#include "checks/parallel_checks.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/health_json.h"
#include "cli/headless_settings.h"
#include "cli/json_writer.h"
#include "cli/readable_text.h"
#include "cli/stop_request.h"
#include "documents/document_writer.h"
#include "engine/check_outcome.h"
#include "engine/headline_bookkeeping.h"
#include "engine/polite_fetching.h"
#ifndef _WIN32
#include "fetch/certificate_file.h"
#endif
#include "files/scratch_files.h"

namespace {

// The --ca-file parts here, the option's registration and its use in Run stand under the same
// platform condition and have to change together.
constexpr const char* kUsage =
    "usage: tarvo run [--mark-read] [--quiet] [--json] [--jobs N] [--per-host N]\n"
    "                 [--host-delay SECONDS] [--no-conditional] [--force]"
#ifndef _WIN32
    " [--ca-file FILE]"
#endif
    "\n                 [--site NAME ...] [--on-new CMD] [--on-failure CMD]\n"
    "\n"
    "Loads \"tarvo.cfg\" from the current directory (with the recovery check) and the\n"
    "stored options, and checks every site once (or the sites named with --site).\n"
    "Up to N pages are downloaded at once, a few at most from one server, on kept-alive\n"
    "connections; each result is taken as soon as its check ends, as a check of the\n"
    "program takes it. A site whose server said its page had not changed since the last\n"
    "check keeps its headlines, none of them new. A site whose server asked to wait\n"
    "(a 429 or 503 with Retry-After) is not asked again before that time.\n"
    "The output documents are written, and the settings saved when Auto Save is on,\n"
    "at most once a second while the run goes on, and at the end, where the settings\n"
    "are always saved. A site's Execute command is started once the documents and the\n"
    "settings holding its result are written, with TARVO_SITE, TARVO_OUTCOME (ok,\n"
    "failed, empty), TARVO_REASON, TARVO_NEW, TARVO_STREAK and TARVO_HEADLINES (a file\n"
    "of the new headlines, \"TITLE<tab>LINK\" a line) in its environment.\n"
    "\n"
    "  --mark-read       mark every headline read first (saved before any download)\n"
    "  --quiet           print only the sites that failed or found nothing\n"
    "  --json            one JSON object per site and a last one with the summary\n"
    "  --jobs N          downloads at once (1-64, default 32)\n"
    "  --per-host N      downloads at once from one server (1-16, default 6)\n"
    "  --host-delay SECONDS\n"
    "                    start the requests to one server at least this far apart\n"
    "  --no-conditional  download every page whole, never asking whether it changed\n"
    "  --force           check the sites whose server asked to wait, too\n"
#ifndef _WIN32
    "  --ca-file FILE    trust the certificates in FILE (PEM) for https, beside the\n"
    "                    system's: for a private server with a certificate of its own\n"
#endif
    "  --site NAME       check only the sites of this exact name (repeatable)\n"
    "  --on-new CMD      also run CMD, as Execute runs, after each site with new headlines\n"
    "  --on-failure CMD  also run CMD after each site that failed or found nothing\n"
    "\n"
    "One line per site on stdout as its result is taken, in the order the checks end:\n"
    "  ok  NAME: 12 headlines, 3 new\n"
    "  ok  NAME: unchanged, 14 headlines\n"
    "  failed  NAME: HTTP 503             (or: connection refused, timed out, ...)\n"
    "  empty  NAME: the template matched nothing\n"
    "  deferred  NAME: the server asked to wait until 14:05\n"
    "and a summary: \"3 sites checked: 1 failed, 1 empty, 12 new headlines, 0.42 s\"\n"
    "(with the unchanged and the deferred sites when there are any).\n"
    "On a terminal, a site that had headlines before and now finds none, or far fewer,\n"
    "gets a line of its own under its result: \"  hint: tarvo site repair \"NAME\"\".\n"
    "\n"
    "Exit status: 0 when every site checked was downloaded (or unchanged) and gave\n"
    "headlines; a deferred site is no failure. 1 when any failed or gave none, a --site\n"
    "name matched no site, or a document or the settings could not be written (said on\n"
    "stderr); 2 for a usage error, settings that cannot be read or a folder without\n"
    "tarvo.cfg; 130 after Ctrl+C (or SIGTERM), which aborts the running downloads,\n"
    "keeps the results taken so far and saves.\n";

// Everything the run prints about its sites: one line (or JSON object) per site and the
// summary, on stdout.
class OutcomeReport {
 public:
  // Word uses these values as indexes into its table, so a new or moved enumerator needs the same
  // change there.
  enum class Outcome { Ok, Failed, Empty, Deferred };

  // Hints are meant for a person: JSON output or a redirected stdout turns them off for the whole
  // run.
  OutcomeReport(bool quiet, bool json) : quiet_(quiet), json_(json), hints_(!json && StandardOutputIsTerminal()) {}

  // How many headlines a site had before the run, for the hint under a result that
  // found none or far fewer.
  void HadBefore(SiteId site, std::size_t headlines) { before_[site] = headlines; }

  // |health| is the site's after the check was taken (null when it has gone); read under
  // the data lock.
  void Site(const Site& site, const SiteHealth* health) {
    const CheckReport& report = site.Report;
    // The window program's status bar says the same words.
    const std::string detail = OutcomeDetail(report);
    // An unchanged page stays Ok here and is told apart only by its own counter and the
    // "unchanged" member in JSON.
    Outcome outcome = Outcome::Ok;
    switch (OutcomeOf(report)) {
      case CheckOutcome::Failed: outcome = Outcome::Failed; ++failed_; break;
      case CheckOutcome::Empty: outcome = Outcome::Empty; ++empty_; break;
      case CheckOutcome::Ok:
      case CheckOutcome::Unchanged:
      case CheckOutcome::Deferred: break;  // the run passes over those before it checks
    }
    const bool unchanged = report.Fetch.Result == FetchReport::Outcome::Unchanged;
    if (unchanged) ++unchanged_;
    ++checked_;
    new_headlines_ += report.NewHeadlines;
    // The counters are raised before this return, so the summary and AllGood also cover the sites
    // that --quiet leaves out.
    if (quiet_ && outcome == Outcome::Ok) return;
    if (json_) {
      JsonWriter json;
      json.BeginObject()
          .Key("site").String(site.Name)
          .Key("outcome").String(Word(outcome))
          .Key("reason").String(outcome == Outcome::Ok ? "" : detail)
          .Key("unchanged").Bool(unchanged)
          .Key("http_status").Number(report.Fetch.Status)
          .Key("bytes").Number(static_cast<long long>(report.Fetch.Bytes))
          .Key("fields").Number(static_cast<long long>(report.Fields))
          .Key("headlines").Number(static_cast<long long>(report.Headlines))
          .Key("new").Number(static_cast<long long>(report.NewHeadlines));
      // Added before the object is closed, so the health members sit beside the others. A site
      // that has gone simply has none.
      if (health != nullptr) PutHealthJson(json, *health, true);
      json.EndObject();
      std::printf("%s\n", json.text().c_str());
    } else {
      Line(outcome, site, detail);
      // The site passed in is the job's copy; Origin holds the id of the listed site, which is the
      // key HadBefore used.
      const auto before = before_.find(site.Origin);
      const std::size_t had = before == before_.end() ? 0 : before->second;
      // "Far fewer" means under a third, tested by multiplying so that no division rounds: with 10
      // before, 3 now gives 9 < 10 and a hint, while 4 gives 12 and none. A site that had nothing
      // before gets no hint.
      if (hints_ && had > 0 && (outcome == Outcome::Empty || (outcome == Outcome::Ok && 3 * report.Headlines < had))) {
        std::printf("  hint: tarvo site repair %s\n", Readable(site.Name, true).c_str());
      }
    }
    // Without a flush, a reader at the other end of a pipe would get the lines in late blocks
    // instead of as the checks end.
    std::fflush(stdout);
  }

  // A site left alone: its server asked to wait until |not_before| (seconds since 1970).
  void Deferred(const ::Site& site, std::int64_t not_before) {
    // Counted apart from checked_, so a deferred site neither enters "N sites checked" nor affects
    // AllGood.
    ++deferred_;
    const std::string detail = "the server asked to wait until " + ClockTime(not_before);
    if (json_) {
      JsonWriter json;
      json.BeginObject()
          .Key("site").String(site.Name)
          .Key("outcome").String(Word(Outcome::Deferred))
          .Key("reason").String(detail)
          .Key("not_before").Number(static_cast<long long>(not_before))
          .EndObject();
      std::printf("%s\n", json.text().c_str());
    } else if (!quiet_) {
      Line(Outcome::Deferred, site, detail);
    }
    std::fflush(stdout);
  }

  // In JSON the summary object is printed even with --quiet, which drops only the text form.
  // Milliseconds are cut, not rounded: 0.4239 s gives 423.
  void Summary(double seconds) {
    if (json_) {
      JsonWriter json;
      json.BeginObject().Key("summary").BeginObject()
          .Key("checked").Number(static_cast<long long>(checked_))
          .Key("failed").Number(static_cast<long long>(failed_))
          .Key("empty").Number(static_cast<long long>(empty_))
          .Key("unchanged").Number(static_cast<long long>(unchanged_))
          .Key("deferred").Number(static_cast<long long>(deferred_))
          .Key("new").Number(static_cast<long long>(new_headlines_))
          .Key("milliseconds").Number(static_cast<long long>(seconds * 1000))
          .EndObject().EndObject();
      std::printf("%s\n", json.text().c_str());
    } else if (!quiet_) {
      // Each optional part brings its own leading comma, so leaving it out leaves no gap: "3 sites
      // checked: 1 failed, 0 empty, 1 unchanged, 2 new headlines, 1 deferred, 0.42 s".
      const std::string unchanged = unchanged_ == 0 ? "" : ", " + std::to_string(unchanged_) + " unchanged";
      const std::string deferred = deferred_ == 0 ? "" : ", " + std::to_string(deferred_) + " deferred";
      std::printf("%s checked: %zu failed, %zu empty%s, %s%s, %.2f s\n", Count(checked_, "site").c_str(), failed_,
                  empty_, unchanged.c_str(), Count(new_headlines_, "new headline").c_str(), deferred.c_str(), seconds);
    }
    std::fflush(stdout);
  }

  bool AllGood() const { return failed_ == 0 && empty_ == 0; }

 private:
  static std::string Count(std::size_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
  }
  static const char* Word(Outcome outcome) {
    static constexpr const char* kWords[] = {"ok", "failed", "empty", "deferred"};
    return kWords[static_cast<int>(outcome)];
  }
  // Written ::Site because the member function Site hides the type's name inside this class.
  static void Line(Outcome outcome, const ::Site& site, const std::string& detail) {
    // A name from an item file of someone else's could hold a line break or an escape.
    std::printf("%s  %s: %s\n", Word(outcome), Readable(site.Name).c_str(), detail.c_str());
  }
  // "14:05" in local time, with the date when it is not today's.
  static std::string ClockTime(std::int64_t seconds) {
    // Both variants fill the caller's structure instead of a shared static one, which keeps the
    // two results below apart; they take their arguments in opposite order.
    const auto local = [](std::time_t at) {
      std::tm parts{};
#ifdef _WIN32
      localtime_s(&parts, &at);
#else
      localtime_r(&at, &parts);
#endif
      return parts;
    };
    const std::tm then = local(static_cast<std::time_t>(seconds));
    const std::tm today = local(std::time(nullptr));
    char text[32];
    // The day of the year alone would also match the same day of another year, so the year is
    // compared too.
    if (then.tm_year == today.tm_year && then.tm_yday == today.tm_yday) {
      std::strftime(text, sizeof text, "%H:%M", &then);
    } else {
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &then);
    }
    return text;
  }

  const bool quiet_;
  const bool json_;
  const bool hints_;
  std::map<SiteId, std::size_t> before_;
  std::size_t checked_ = 0, failed_ = 0, empty_ = 0, unchanged_ = 0, deferred_ = 0, new_headlines_ = 0;
};

// Writes the documents and saves, each failure said once per kind of failure.
class Outputs {
 public:
  explicit Outputs(HeadlessSettings& settings) : settings_(settings) {}

  void Documents() {
    std::vector<DocumentFailure> failures;
    WriteAllDocuments(settings_.collections, &failures);
    for (const DocumentFailure& failure : failures) {
      // The zero byte keeps file and reason apart in the key, so "ab" with "c" differs from "a"
      // with "bc". The periodic writes may hit the same failure every second; it is printed the
      // first time, and again only with another reason.
      if (!reported_.insert(failure.File + '\0' + failure.Reason).second) continue;
      std::fprintf(stderr, "tarvo run: cannot write the document '%s': %s\n", Readable(failure.File).c_str(),
                   failure.Reason.c_str());
    }
    // Never cleared: a later write that succeeds does not turn the run's exit status back to 0.
    if (!failures.empty()) failed_ = true;
  }
  void Save() {
    if (!settings_.SaveOrSay("run")) failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  HeadlessSettings& settings_;
  std::set<std::string> reported_;
  bool failed_ = false;
};

// The run's write: documents and the settings as a check of the program writes them.
class RunWrite : public AfterCheck::Writer {
 public:
  explicit RunWrite(Outputs& writer) : writer_(writer) {}
  void WriteDocuments() override { writer_.Documents(); }
  void SaveSettings() override { writer_.Save(); }

 private:
  Outputs& writer_;
};

// The last write of a run: the settings are saved with the documents whatever Auto Save
// says, before the commands still waiting start.
class FinalWrite : public AfterCheck::Writer {
 public:
  explicit FinalWrite(Outputs& writer) : writer_(writer) {}
  void WriteDocuments() override {
    writer_.Documents();
    writer_.Save();
  }
  // Empty because WriteDocuments has already saved; saving here as well could write the settings
  // twice.
  void SaveSettings() override {}

 private:
  Outputs& writer_;
};

// The sites to check, in list order: all, or those with one of |names|. False after
// naming a name that matches none.
bool ChooseSites(ItemCollections& collections, const std::vector<std::string>& names, std::vector<Site*>& chosen) {
  // Walking the sites rather than the names keeps list order and takes a site once even if its
  // name was given twice. Several sites sharing a name are all chosen.
  auto sites = collections.Sites();
  for (const auto& site : *sites) {
    if (names.empty() || std::find(names.begin(), names.end(), site->Name) != names.end()) chosen.push_back(site.get());
  }
  // The loop goes on after a miss, so one run tells the user every name that matches nothing.
  bool all_found = true;
  for (const std::string& name : names) {
    const bool found = std::any_of(sites->begin(), sites->end(), [&](const auto& site) { return site->Name == name; });
    if (!found) {
      std::fprintf(stderr, "tarvo run: no site is named '%s'\n", Readable(name).c_str());
      all_found = false;
    }
  }
  return all_found;
}

// The defaults for jobs and per_host are also stated in the usage text and have to agree with it.
struct RunOptions {
  bool mark_read = false;
  bool quiet = false;
  bool json = false;
  int jobs = 32;
  int per_host = 6;
  double host_delay = 0;
  bool no_conditional = false;
  bool force = false;
  std::string ca_file;
  std::vector<std::string> sites;
  std::string on_new;
  std::string on_failure;
};

// Goes through setup, the download loop and a final write, in that order. Setup returns early with
// 2 for a folder, settings or certificate file that cannot be used and with 1 for an unknown site
// name. Once the loop has been entered, the final write and the summary follow, also after an
// interruption.
int Run(const RunOptions& options) {
  using Clock = std::chrono::steady_clock;
  // Taken before loading, so the summary's time covers the whole command and not just the
  // downloads.
  const Clock::time_point started = Clock::now();
  // Neither a settings file nor a backup to recover it from: most likely the wrong folder.
  // Nothing is created there, not even the lock.
  const SettingsPaths paths = SettingsPaths::InFolder({});
  if (!SomethingIsAt(paths.Settings) && !SomethingIsAt(paths.Backup)) {
    std::fprintf(stderr, "tarvo run: no tarvo.cfg in %s\n", CurrentFolder().c_str());
    return 2;
  }
  HeadlessSettings settings;
  if (!settings.LockAndLoad("run")) return 2;
  ItemCollections& collections = settings.collections;
  Outputs writer(settings);

  std::vector<Site*> chosen;
  // Comes before --mark-read, so a mistyped site name ends the run with nothing marked and nothing
  // downloaded.
  if (!ChooseSites(collections, options.sites, chosen)) return 1;
  if (options.mark_read) {
    // Saved at once: an edit is never lost to a kill during the downloads.
    collections.MarkAllNewsRead();
    writer.Save();
  }
  // With names given, each has matched by now, so this means a list without sites. The return
  // skips the summary, in JSON too; a failed --mark-read save still counts.
  if (chosen.empty()) {
    if (!options.quiet) std::fprintf(stderr, "tarvo run: no sites in %s; nothing to check\n", paths.Settings.c_str());
    return writer.failed() ? 1 : 0;
  }

  StopRequest stop;
  if (!stop.ok()) {
    std::fputs("tarvo run: cannot listen for Ctrl+C\n", stderr);
    return 1;
  }

#ifndef _WIN32
  if (!options.ca_file.empty() && !UseCertificateFile(options.ca_file)) {
    std::fprintf(stderr, "tarvo run: cannot read the certificates in '%s'\n", Readable(options.ca_file).c_str());
    return 2;
  }
#endif
  OutcomeReport report(options.quiet, options.json);
  std::vector<ParallelChecks::Job> jobs;
  jobs.reserve(chosen.size());
  // The sites do not move while the run goes on: each job remembers its site's place.
  std::unordered_map<const Site*, std::size_t> places;
  {
    auto sites = collections.Sites();
    for (std::size_t i = 0; i < sites->size(); ++i) places.emplace((*sites)[i].get(), i);
  }
  // One reading of the clock serves all the sites, so they are judged against the same moment.
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  for (Site* site : chosen) {
    // Asked to wait, the server is left alone; the site stays as it is.
    if (!options.force && IsDeferred(*site, now)) {
      // No job is made for this site, so it is reported here and never reaches take.
      report.Deferred(*site, site->Polite.NotBefore);
      continue;
    }
    // The check works on a copy while the listed site stays in the collections; Origin and
    // OriginIndex lead the result back to it. For the third site in the list the index is 2, even
    // when it is the only one chosen.
    auto job = std::make_unique<Site>(*site);
    job->Origin = site->Id;
    job->OriginIndex = places[site];
    job->AskIfChanged = !options.no_conditional;
    jobs.push_back(std::move(job));
  }
  // Has to run before the first result is taken, since taking one can change the site's headlines.
  // The larger of the two counts is kept, so a site that has lost its headlines but still has
  // example texts can get a hint.
  for (const Site* site : chosen)
    report.HadBefore(site->Id, std::max(site->Headlines.size(), ExampleTextsOf(*site).size()));
  // Declared before after_check, which is given it, so that it is destroyed after it.
  CommandRunner commands;
  AfterCheck after_check(collections, commands);
  // The files of earlier runs' commands, which have had a day to read them.
  SweepOldHeadlinesFiles(UserScratchFolder());
  AfterCheck::Options after_options(settings.options.AutoSave, settings.options.Execute);
  after_options.OnNew = options.on_new;
  after_options.OnFailure = options.on_failure;
  // What finishes once the run is being stopped starts no command.
  const AfterCheck::Options stopping_options(settings.options.AutoSave, "");
  // Used for the writes inside the loop; the one after it uses FinalWrite. last_write starts at
  // the present time, so the first periodic write comes a second from now at the earliest.
  RunWrite run_write(writer);
  constexpr auto kWriteInterval = std::chrono::seconds(1);
  Clock::time_point last_write = Clock::now();
  // Takes the result first and reports second, because the health printed is that of the listed
  // site after the update. The lock is held while report.Site reads it; Updated is null when the
  // site has gone.
  auto take = [&](const Site& job, const AfterCheck::Options& with) {
    const Site* updated = after_check.Take(job, with).Updated;
    std::lock_guard lock(collections.DataLock());
    report.Site(job, updated != nullptr ? &updated->Health : nullptr);
  };

  bool interrupted = false;
  {
    ParallelChecks::Limits limits;
    limits.Workers = options.jobs;
    limits.PerServer = options.per_host;
    // Goes through a duration in double so that fractions survive: 0.5 becomes half a second of
    // clock ticks, where whole seconds would give 0.
    limits.ServerSpacing = std::chrono::duration_cast<ParallelChecks::Clock::duration>(
        std::chrono::duration<double>(options.host_delay));
    // The jobs move into checks, leaving the vector here spent. The enclosing block ends the life
    // of checks before the final write.
    ParallelChecks checks(std::move(jobs), limits);
    // A round waits 100 ms at most, and less when a write is due: with results unwritten and 960
    // ms gone since the last write, the wait ends after 40 ms.
    for (;;) {
      // Wakes for the signal pipe and for the next write that is due.
      const Clock::time_point until = std::min(Clock::now() + std::chrono::milliseconds(100),
                                               after_check.Unwritten() ? last_write + kWriteInterval
                                                                       : Clock::time_point::max());
      // Fresh and null in each round, which lets the stop branch tell whether Next handed over a
      // result.
      ParallelChecks::Job job;
      const ParallelChecks::Wait wait = checks.Next(job, until);
      if (stop.Arrived()) {
        interrupted = true;
        // Next has already given this job away, so TakeFinished below could not be relied on to
        // return it; it is taken here to keep its result.
        if (job) take(*job, stopping_options);
        break;
      }
      if (wait == ParallelChecks::Wait::AllTaken) break;
      if (wait == ParallelChecks::Wait::Finished) take(*job, after_options);
      // Tested again because Next can return early with a result. last_write is set after the
      // write ends, so even a write lasting two seconds is followed by a full interval before the
      // next.
      if (after_check.Unwritten() && Clock::now() >= last_write + kWriteInterval) {
        after_check.Write(run_write);
        last_write = Clock::now();
      }
    }
    if (interrupted) {
      // Stopped first, then drained: the results that were finished but not yet handed out are
      // kept, with the options that start no command.
      checks.Stop();
      for (const ParallelChecks::Job& finished : checks.TakeFinished()) take(*finished, stopping_options);
    }
  }
  if (interrupted && !options.quiet) std::fputs("tarvo run: stopped; saving the settings\n", stderr);
  FinalWrite final_write(writer);
  // Runs after all results are in, and even when nothing was downloaded because every chosen site
  // was deferred.
  after_check.Write(final_write);
  report.Summary(std::chrono::duration<double>(Clock::now() - started).count());
  // Checked first, so an interrupted run gives 130 even if a site or a write failed as well.
  if (interrupted) return 130;
  return writer.failed() || !report.AllGood() ? 1 : 0;
}

}  // namespace

CommandRun AddRunCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "run", "check every site once, write the documents and save", kUsage);
  // CLI11 writes into this structure when the line is parsed, after this function has returned;
  // the copy of the pointer in the returned function keeps it alive until Run reads it.
  auto options = std::make_shared<RunOptions>();
  command->add_flag("--mark-read", options->mark_read);
  command->add_flag("--quiet", options->quiet);
  command->add_flag("--json", options->json);
  // The ranges include both ends. A value outside them is a parse error, so Run never sees it.
  command->add_option("--jobs", options->jobs)->check(CLI::Range(1, 64));
  command->add_option("--per-host", options->per_host)->check(CLI::Range(1, 16));
  command->add_option("--host-delay", options->host_delay)->check(CLI::Range(0.0, 3600.0));
  command->add_flag("--no-conditional", options->no_conditional);
  command->add_flag("--force", options->force);
#ifndef _WIN32
  command->add_option("--ca-file", options->ca_file);
#endif
  // A vector option would otherwise go on taking the arguments after it; this way each --site
  // takes one name and has to be repeated for more.
  command->add_option("--site", options->sites)->allow_extra_args(false);
  command->add_option("--on-new", options->on_new);
  command->add_option("--on-failure", options->on_failure);
  return [=] { return Run(*options); };
}
