/*
 * One mutex guards both the held status and the pending flag, so Put and Take never interleave.
 */
#include "shell/status_slot.h"

bool StatusSlot::Put(const std::string& text, CheckState state) {
  std::lock_guard<std::mutex> lock(mutex_);
  // has_status_ lets the first status through even when it equals the empty Idle default.
  if (has_status_ && latest_.Text == text && latest_.State == state) return false;
  latest_.Text = text;
  latest_.State = state;
  has_status_ = true;
  if (message_pending_) return false;
  message_pending_ = true;
  return true;
}

StatusSlot::Status StatusSlot::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  message_pending_ = false;
  return latest_;
}
