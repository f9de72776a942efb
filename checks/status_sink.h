#pragma once

#include <string>

// What a check is doing, as the program's tray icon shows it. The values are the numbers
// of the icon resources that go with each state; the window checks them against its
// resources where it maps a state to an icon.
enum class CheckState : int {
  Idle = 102,
  Connecting = 103,
  Quarter0 = 104,  // below 25 % downloaded
  Quarter1 = 105,
  Quarter2 = 106,
  Quarter3 = 107,  // 75 % and more
};

// Where check progress is shown: the status bar and the tray icon in the program, the
// terminal in the headless command. Called on the worker thread, never under the data
// lock.
class StatusSink {
 public:
  virtual ~StatusSink() = default;
  // |text| is at most 255 characters.
  virtual void ShowStatus(const std::string& text, CheckState state) = 0;

 protected:
  StatusSink() = default;
  StatusSink(const StatusSink&) = default;
  StatusSink& operator=(const StatusSink&) = default;
};
