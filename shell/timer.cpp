/*
 * Starts and stops one window timer, using enabled_ to know whether there is one to kill.
 */
#include "shell/timer.h"

void Timer::Attach(HWND owner, UINT_PTR id) {
  // The old timer must be killed while owner_ and id_ still name it.
  if (enabled_) {
    ::KillTimer(owner_, id_);
    enabled_ = false;
  }
  owner_ = owner;
  id_ = id;
}

void Timer::Set(bool enable, std::int32_t interval) {
  if (enabled_) ::KillTimer(owner_, id_);
  if (enable) ::SetTimer(owner_, id_, static_cast<UINT>(interval), nullptr);
  enabled_ = enable;
  interval_ = interval;
}

void Timer::Kill() {
  if (enabled_) ::KillTimer(owner_, id_);
}
