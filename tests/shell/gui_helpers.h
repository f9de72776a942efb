#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace gui_test {

// Runs the thread's messages until |done| holds; false after |bound|, which only keeps a
// broken test from hanging.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(30));

// Answers the next message box or dialog of this thread: finds it from a thread timer and
// clicks |button| (IDYES, IDNO, IDOK, IDCANCEL). |text| receives the box's message.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int button);
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  int answered() const { return answered_; }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
  static BOOL CALLBACK FindBox(HWND window, LPARAM self);

  int button_;
  UINT_PTR timer_ = 0;
  int answered_ = 0;
  std::vector<std::string> texts_;
  static BoxAnswerer* current_;
};

// The text of a list cell, read through the control as any program would.
std::string CellText(HWND list, int row, int column);
std::vector<std::string> ColumnTitles(HWND list);
// The items of a menu: "text|id" each, "-" for a separator, "*" before the default item.
std::vector<std::string> MenuItems(HMENU menu);
std::string StatusText(HWND status_bar, int part);

}  // namespace gui_test
