#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "checks/check_completion.h"
#include "checks/check_queue.h"
#include "checks/command_runner.h"
#include "checks/status_sink.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/headless_settings.h"
#include "documents/document_writer.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvo run [--mark-read] [--quiet]\n"
    "\n"
    "The silent run: loads \"tarvo.cfg\" from the current directory (with the recovery\n"
    "check) and the stored options, checks every site once, in the order of the site\n"
    "list and one at a time, and after each check writes every output document, saves\n"
    "the settings when Auto Save is on and starts the Execute command. The settings are\n"
    "saved once more at the end.\n"
    "\n"
    "  --mark-read   mark every headline read before checking\n"
    "  --quiet       no progress on stderr\n"
    "\n"
    "Progress goes to stderr, rewritten in place on a terminal and one line per step\n"
    "otherwise. A save or a document that cannot be written is said there too, and\n"
    "the run then exits with 1. Ctrl+C (or SIGTERM) stops the running check, saves and\n"
    "exits with 130.\n";

// The write ends of two pipes, reached from the signal handler and from the worker.
// Writing one byte is all either does.
int g_signal_pipe = -1;

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  const char byte = 's';
  if (g_signal_pipe >= 0) (void)!write(g_signal_pipe, &byte, 1);
  errno = saved;
}

class Pipe {
 public:
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      read_ = fds[0];
      write_ = fds[1];
    }
  }
  ~Pipe() {
    if (read_ >= 0) close(read_);
    if (write_ >= 0) close(write_);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool ok() const { return read_ >= 0; }
  int read_end() const { return read_; }
  int write_end() const { return write_; }
  void Signal() const {
    const char byte = 'q';
    (void)!write(write_, &byte, 1);
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

// SIGINT and SIGTERM write to the pipe while this lives; SIGPIPE is ignored, so that a
// closed stderr cannot end the run in the middle of a save.
class StopSignals {
 public:
  explicit StopSignals(const Pipe& pipe) {
    g_signal_pipe = pipe.write_end();
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old_pipe_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
    sigaction(SIGPIPE, &old_pipe_, nullptr);
    g_signal_pipe = -1;
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
  struct sigaction old_pipe_ {};
};

// The status texts on stderr: rewritten in place on a terminal; elsewhere one line each
// time the state changes (a new site, the next quarter of a download, ready).
class StderrStatus : public StatusSink {
 public:
  explicit StderrStatus(bool quiet) : quiet_(quiet), terminal_(isatty(STDERR_FILENO) == 1) {}

  void ShowStatus(const std::string& text, int icon) override {
    if (quiet_) return;
    if (terminal_) {
      std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
      line_open_ = true;
    } else if (icon != last_icon_ || icon == kIconConnecting) {
      std::fprintf(stderr, "%s\n", text.c_str());
    }
    last_icon_ = icon;
    std::fflush(stderr);
  }

  // Ends the line left open on a terminal.
  void Finish() {
    if (line_open_) std::fputc('\n', stderr);
    line_open_ = false;
  }

 private:
  const bool quiet_;
  const bool terminal_;
  bool line_open_ = false;
  int last_icon_ = 0;
};

// The headless command writes the documents at once on the worker, saves there, and is
// told of the end through a pipe. Its main thread only waits, so checks, writes and
// saves never overlap with anything else. Failures are said on stderr as they happen (a
// document that keeps failing the same way, once) and make the run end with 1.
class HeadlessHooks : public CheckCompletionHooks {
 public:
  HeadlessHooks(HeadlessSettings& settings, const Pipe& done) : settings_(settings), done_(done) {}

  AfterCheckOptions CurrentOptions() override { return {settings_.options.AutoSave, settings_.options.Execute}; }
  void WriteOutputs() override {
    std::vector<DocumentFailure> failures;
    WriteAllDocuments(settings_.collections, &failures);
    for (const DocumentFailure& failure : failures) {
      if (!reported_.insert(failure.File + '\0' + failure.Reason).second) continue;
      std::fprintf(stderr, "tarvo run: cannot write the document '%s': %s\n", failure.File.c_str(),
                   failure.Reason.c_str());
    }
    if (!failures.empty()) failed_ = true;
  }
  void SaveSettings() override {
    if (!settings_.SaveOrSay("run")) failed_ = true;
  }
  void Quit() override { done_.Signal(); }

  bool failed() const { return failed_; }

 private:
  HeadlessSettings& settings_;
  const Pipe& done_;
  std::set<std::string> reported_;
  std::atomic<bool> failed_{false};
};

// Waits until one of the pipes has a byte; true when it was the signal pipe.
bool WaitForEndOrSignal(const Pipe& done, const Pipe& signals) {
  pollfd fds[2] = {{done.read_end(), POLLIN, 0}, {signals.read_end(), POLLIN, 0}};
  for (;;) {
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (fds[1].revents != 0) return true;
    if (fds[0].revents != 0) return false;
  }
}

struct RunOptions {
  bool mark_read = false;
  bool quiet = false;
};

int Run(const RunOptions& options) {
  const bool mark_read = options.mark_read;
  const bool quiet = options.quiet;
  HeadlessSettings settings;
  if (!settings.LockAndLoad("run")) return 2;
  ItemCollections& collections = settings.collections;
  const std::string& settings_path = settings.storage().paths().Settings;
  if (mark_read) collections.MarkAllNewsRead();

  if (collections.Sites()->empty()) {
    // A silent start of the program would stay in the tray; a command must end. Nothing
    // changed, so nothing is saved either.
    if (!quiet) std::fprintf(stderr, "tarvo run: no sites in %s; nothing to check\n", settings_path.c_str());
    return 0;
  }

  Pipe done;
  Pipe signals;
  if (!done.ok() || !signals.ok()) {
    std::fputs("tarvo run: cannot create a pipe\n", stderr);
    return 1;
  }
  StopSignals stop_signals(signals);

  StderrStatus status(quiet);
  HeadlessHooks hooks(settings, done);
  CommandRunner commands;
  CheckCompletion completion(collections, status, hooks, commands);
  completion.SetSilentRun(true);

  bool interrupted = false;
  {
    CheckQueue queue(collections.DataLock());
    {
      auto sites = collections.Sites();
      for (auto& site : *sites) queue.Enqueue(*site, &completion);
    }
    interrupted = WaitForEndOrSignal(done, signals);
    if (interrupted) queue.StopChecks(false);
    // Leaving the scope ends the worker before the last save.
  }
  status.Finish();
  if (interrupted && !quiet) std::fputs("tarvo run: stopped; saving the settings\n", stderr);
  if (!settings.SaveOrSay("run")) return interrupted ? 130 : 1;
  if (interrupted) return 130;
  return hooks.failed() ? 1 : 0;
}

}  // namespace

CommandRun AddRunCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "run", "check every site once, write the documents and save", kUsage);
  auto options = std::make_shared<RunOptions>();
  command->add_flag("--mark-read", options->mark_read);
  command->add_flag("--quiet", options->quiet);
  return [=] { return Run(*options); };
}
