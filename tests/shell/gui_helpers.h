#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace gui_test {

// Runs the thread's messages until |done| holds, and then those already waiting; false
// after |bound|, which only keeps a broken test from hanging.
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

// Drives the dialogs of this thread: each tick of a thread timer that finds a visible,
// enabled dialog hands it to the next step, which sets its controls and may post the
// click that ends it (Click). Steps run a tick apart, so that what one step posted has
// been handled before the next one looks.
class DialogDriver {
 public:
  using Step = std::function<void(HWND dialog)>;
  explicit DialogDriver(std::vector<Step> steps);
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // True once every step has run.
  bool done() const { return next_ == steps_.size(); }

  // Posted, as a user's click arrives: it may open a nested box of its own.
  static void Click(HWND dialog, int button);
  // Enter or Ctrl+Enter typed into |control|, through the dialog's own message loop.
  static void PressEnter(HWND dialog, int control, bool with_control_key = false);
  static std::string Text(HWND dialog, int control);
  // Chooses |entry| of a drop-down list and tells the dialog, as a user's choice would.
  static void Choose(HWND dialog, int control, int entry);

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
  static BOOL CALLBACK FindDialog(HWND window, LPARAM self);

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  UINT_PTR timer_ = 0;
  static DialogDriver* current_;
};

// The text of a list cell, read through the control as any program would.
std::string CellText(HWND list, int row, int column);
std::vector<std::string> ColumnTitles(HWND list);
// The items of a menu: "text|id" each, "-" for a separator, "*" before the default item.
std::vector<std::string> MenuItems(HMENU menu);
std::string StatusText(HWND status_bar, int part);

}  // namespace gui_test
