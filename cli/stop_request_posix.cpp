#include "cli/stop_request.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The write end of the signal pipe, reached from the signal handler; writing one byte is
// all it does.
int g_signal_pipe = -1;

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  const char byte = 's';
  if (g_signal_pipe >= 0) (void)!write(g_signal_pipe, &byte, 1);
  errno = saved;
}

}  // namespace

struct StopRequest::Platform {
  int read = -1;
  int write = -1;
  struct sigaction old_int {};
  struct sigaction old_term {};
  struct sigaction old_pipe {};
};

StopRequest::StopRequest() : platform_(std::make_unique<Platform>()) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  platform_->read = fds[0];
  platform_->write = fds[1];
  g_signal_pipe = platform_->write;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &platform_->old_int);
  sigaction(SIGTERM, &action, &platform_->old_term);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &platform_->old_pipe);
}

StopRequest::~StopRequest() {
  if (platform_->read >= 0) {
    sigaction(SIGINT, &platform_->old_int, nullptr);
    sigaction(SIGTERM, &platform_->old_term, nullptr);
    sigaction(SIGPIPE, &platform_->old_pipe, nullptr);
    g_signal_pipe = -1;
    close(platform_->read);
    close(platform_->write);
  }
}

bool StopRequest::ok() const { return platform_->read >= 0; }

bool StopRequest::Arrived() const {
  // The byte stays in the pipe, so later calls say so too.
  pollfd fd{platform_->read, POLLIN, 0};
  return poll(&fd, 1, 0) > 0;
}
