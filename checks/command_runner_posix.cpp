#include "checks/command_runner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The intermediate shell starts the command in the background and exits at once; the
// command is then a child of init (or of a subreaper), which reaps it. "$1" carries the
// text untouched. A background list of a non-interactive shell reads /dev/null.
constexpr char kIntermediate[] = "/bin/sh -c \"$1\" &";

class SpawnAttributes {
 public:
  SpawnAttributes() { ok_ = posix_spawnattr_init(&attributes_) == 0; }
  ~SpawnAttributes() {
    if (ok_) posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  bool ok() const { return ok_; }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  bool ok_ = false;
};

class SpawnFileActions {
 public:
  SpawnFileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnFileActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

}  // namespace

bool CommandRunner::Start(const std::string& command_line, const Environment& environment) {
  if (command_line.empty()) return false;

  std::vector<std::string> own;
  for (char** entry = environ; *entry != nullptr; ++entry) own.emplace_back(*entry);
  const std::vector<std::string> merged = MergedEnvironment(own, environment);
  std::vector<char*> envp;
  envp.reserve(merged.size() + 1);
  for (const std::string& entry : merged) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  SpawnAttributes attributes;
  SpawnFileActions actions;
  if (!attributes.ok() || !actions.ok()) return false;

  // The caller may run with signals blocked (a signal-waiting thread) or ignored; the
  // command starts as if from a fresh shell, in its own process group so that a Ctrl+C
  // meant for us does not reach it.
  sigset_t empty_mask;
  sigemptyset(&empty_mask);
  sigset_t defaults;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  if (posix_spawnattr_setsigmask(attributes.get(), &empty_mask) != 0 ||
      posix_spawnattr_setsigdefault(attributes.get(), &defaults) != 0 ||
      posix_spawnattr_setpgroup(attributes.get(), 0) != 0 ||
      posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                     POSIX_SPAWN_SETPGROUP) != 0) {
    return false;
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Sockets, pipes and files of ours stay ours.
  if (posix_spawn_file_actions_addclosefrom_np(actions.get(), 3) != 0) return false;
#endif

  const char* argv[] = {"/bin/sh", "-c", kIntermediate, "sh", command_line.c_str(), nullptr};
  pid_t intermediate = 0;
  if (posix_spawn(&intermediate, "/bin/sh", actions.get(), attributes.get(), const_cast<char* const*>(argv),
                  envp.data()) != 0) {
    return false;
  }
  int status = 0;
  while (waitpid(intermediate, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
