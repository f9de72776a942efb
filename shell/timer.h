#pragma once

#include <windows.h>

#include <cstdint>

// A window timer whose ticks reach the owner's OnTimer(id).
class Timer {
 public:
  // Kills a running timer, then takes the owner and id for later Sets.
  void Attach(HWND owner, UINT_PTR id);
  // Stops a running timer, then starts it with |interval| ms when |enable|: setting a
  // running timer again restarts its period.
  void Set(bool enable, std::int32_t interval);
  // Stops a running timer and keeps the enabled flag (for the end of the program).
  void Kill();

  bool enabled() const { return enabled_; }
  std::int32_t interval() const { return interval_; }
  UINT_PTR id() const { return id_; }

 private:
  bool enabled_ = false;
  std::int32_t interval_ = 0;
  UINT_PTR id_ = 0;
  HWND owner_ = nullptr;
};
