/*
 * Starts a child with posix_spawn, its standard output led into a pipe, and reads that pipe line
 * by line until the test kills it. Bytes read beyond a line wait in buffered_, which ReadLine and
 * KillAndDrain share, so no output is lost between them.
 */
#include "saver_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

extern char** environ;

namespace persistence_test {

void SaverProcess::PipeTraits::Close(Handle handle) noexcept { ::close(static_cast<int>(handle)); }

SaverProcess::~SaverProcess() {
  if (process_ > 0) KillAndDrain();
}

bool SaverProcess::Start(const std::string& program, const std::vector<std::string>& args) {
  int pipe_ends[2];
  // O_CLOEXEC keeps both pipe ends out of the child; the dup2 action below makes its standard
  // output a copy without that flag. The parent's write end closes when Start returns, leaving the
  // child's copy to decide when reading ends.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
  UniqueHandle<PipeTraits> read_end(pipe_ends[0]);
  const UniqueHandle<PipeTraits> write_end(pipe_ends[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, static_cast<int>(write_end.Get()), STDOUT_FILENO);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int result = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) return false;
  // The members are set only after the spawn succeeded, so a failed Start leaves nothing to kill.
  process_ = pid;
  output_ = std::move(read_end);
  return true;
}

bool SaverProcess::ReadLine(std::string& line) {
  for (;;) {
    const std::size_t newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return true;
    }
    char chunk[256];
    const ssize_t got = ::read(static_cast<int>(output_.Get()), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // At the end of the output an unfinished last line stays in buffered_, where KillAndDrain
    // picks it up.
    if (got <= 0) return false;
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
}

std::string SaverProcess::KillAndDrain() {
  if (process_ > 0) {
    ::kill(static_cast<pid_t>(process_), SIGKILL);
    int status = 0;
    while (::waitpid(static_cast<pid_t>(process_), &status, 0) < 0 && errno == EINTR) {
    }
    // Once waited for, the pid may be given to another process, so it is forgotten and the
    // destructor sends no second signal.
    process_ = -1;
  }
  std::string rest = std::move(buffered_);
  buffered_.clear();
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(output_.Get()), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    rest.append(chunk, static_cast<std::size_t>(got));
  }
  return rest;
}

}  // namespace persistence_test

namespace persistence_test {

std::string BuiltProgram(const std::string& path) { return path; }

}  // namespace persistence_test
