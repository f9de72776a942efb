#include "cli/stop_request.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<bool> g_stop_asked{false};
HANDLE g_finished = nullptr;  // set when the run has saved and no longer listens

// Runs on a thread of its own that the system starts.
BOOL WINAPI OnConsoleControl(DWORD event) {
  g_stop_asked = true;
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The process ends when this returns: give the run the few seconds the system
    // allows to save what it has.
    if (g_finished != nullptr) ::WaitForSingleObject(g_finished, 4500);
  }
  return TRUE;
}

}  // namespace

struct StopRequest::Platform {
  bool installed = false;
};

StopRequest::StopRequest() : platform_(std::make_unique<Platform>()) {
  g_stop_asked = false;
  g_finished = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  platform_->installed = ::SetConsoleCtrlHandler(OnConsoleControl, TRUE) != FALSE;
}

StopRequest::~StopRequest() {
  if (platform_->installed) ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  if (g_finished != nullptr) {
    ::SetEvent(g_finished);  // a closing console waits for this, then ends the process
  }
}

bool StopRequest::ok() const { return platform_->installed; }

bool StopRequest::Arrived() const { return g_stop_asked; }
