#pragma once

#include <string>

// Where check progress is shown: the status bar and the tray icon in the program, the
// terminal in the headless command. Called on the worker thread, never under the data
// lock.
class StatusSink {
 public:
  // Icon numbers of the program's resources that go with each state.
  static constexpr int kIconIdle = 102;
  static constexpr int kIconConnecting = 103;
  static constexpr int kIconQuarter0 = 104;  // below 25 %; 105, 106, 107 follow

  virtual ~StatusSink() = default;
  // |text| is at most 255 characters.
  virtual void ShowStatus(const std::string& text, int icon) = 0;

 protected:
  StatusSink() = default;
  StatusSink(const StatusSink&) = default;
  StatusSink& operator=(const StatusSink&) = default;
};
