#pragma once

#include <mutex>
#include <string>

#include "checks/status_sink.h"

// The latest check status, handed from the worker to the user-interface thread.
//
// How it works: the worker puts every status here instead of sending it to the window.
// Put says whether the caller must post a message: only when the status differs from
// the one held and no message is on its way yet. The user-interface thread takes the
// status when that message arrives, which lets the next change post again. So a check
// that reads its body in many pieces posts one message per percent or state at most, and
// never waits for the window.
class StatusSlot {
 public:
  struct Status {
    std::string Text;
    CheckState State = CheckState::Idle;
  };

  // Any thread. True when a message must be posted to have the status taken.
  bool Put(const std::string& text, CheckState state);
  // User-interface thread: the latest status; the next change asks for a message again.
  Status Take();

 private:
  std::mutex mutex_;
  Status latest_;
  bool has_status_ = false;
  bool message_pending_ = false;
};
