/*
 * Lets a test run real windows and modal dialogs on its own thread. PumpUntil keeps messages
 * flowing until a condition holds, BoxAnswerer and DialogDriver work the dialogs, and the
 * remaining functions read text back out of controls and menus. A modal dialog blocks its caller
 * but dispatches the thread's timer messages, so the timer callbacks still run, look through the
 * thread's windows for a dialog and act on it. Such a callback receives no pointer of the
 * caller's, so each of the two classes keeps its live object in a static: use one object of a
 * class at a time, on the thread that shows the dialogs.
 */
#include "tests/shell/gui_helpers.h"

#include <commctrl.h>

#include <utility>

namespace gui_test {

namespace {

// A WM_QUIT is taken out like any other message and does not end the loop.
void DispatchWaiting() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

}  // namespace

// The condition is looked at before the clock, so one that already holds gives true even with a
// bound of zero.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The queue is emptied before the wait because MsgWaitForMultipleObjects does not wake for
    // messages that an earlier look has already seen.
    DispatchWaiting();
    // Wakes for the next message or the next look at |done|.
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  // What was posted before |done| came true (the worker's last status, say) is handled too.
  DispatchWaiting();
  return true;
}

BoxAnswerer* BoxAnswerer::current_ = nullptr;

BoxAnswerer::BoxAnswerer(int button) : button_(button) {
  current_ = this;
  // Without a window the system picks the timer's number itself; the returned one is needed to
  // stop it.
  timer_ = ::SetTimer(nullptr, 0, 10, &BoxAnswerer::OnTimer);
}

BoxAnswerer::~BoxAnswerer() {
  ::KillTimer(nullptr, timer_);
  current_ = nullptr;
}

BOOL CALLBACK BoxAnswerer::FindBox(HWND window, LPARAM self) {
  char class_name[16] = {};
  ::GetClassNameA(window, class_name, sizeof class_name);
  // #32770 is the system's class for dialogs and message boxes. A dialog with a nested box open is
  // disabled, so skipping disabled windows leads to the innermost one. TRUE goes on to the next
  // window.
  if (lstrcmpA(class_name, "#32770") != 0 || !::IsWindowVisible(window) || !::IsWindowEnabled(window)) return TRUE;
  auto* answerer = reinterpret_cast<BoxAnswerer*>(self);
  // 0xFFFF is the control number of a message box's text. A dialog without such a control adds an
  // empty string, so the texts stay in step with the count.
  char text[1024] = {};
  ::GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
  answerer->texts_.push_back(text);
  ++answerer->answered_;
  // Posted: the click may open a nested box of its own.
  ::PostMessageA(::GetDlgItem(window, answerer->button_), BM_CLICK, 0, 0);
  // FALSE ends the search: one box a tick. WM_TIMER is delivered after posted messages, so the
  // click is taken up before the next tick looks again.
  return FALSE;
}

void CALLBACK BoxAnswerer::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
  // KillTimer does not remove a WM_TIMER already in the queue, so a tick can still arrive after
  // the destructor has cleared the pointer.
  if (current_ != nullptr)
    ::EnumThreadWindows(::GetCurrentThreadId(), &BoxAnswerer::FindBox, reinterpret_cast<LPARAM>(current_));
}

DialogDriver* DialogDriver::current_ = nullptr;

DialogDriver::DialogDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
  current_ = this;
  timer_ = ::SetTimer(nullptr, 0, 10, &DialogDriver::OnTimer);
}

DialogDriver::~DialogDriver() {
  ::KillTimer(nullptr, timer_);
  current_ = nullptr;
}

BOOL CALLBACK DialogDriver::FindDialog(HWND window, LPARAM self) {
  char class_name[16] = {};
  ::GetClassNameA(window, class_name, sizeof class_name);
  if (lstrcmpA(class_name, "#32770") != 0 || !::IsWindowVisible(window) || !::IsWindowEnabled(window)) return TRUE;
  auto* driver = reinterpret_cast<DialogDriver*>(self);
  // Counted first: a step may end the dialog, whose loop then runs no further ticks.
  const std::size_t step = driver->next_++;
  driver->steps_[step](window);
  // Stopping at the first dialog also keeps the step index in range, because done() is tested once
  // per tick and not per window.
  return FALSE;
}

void CALLBACK DialogDriver::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (current_ != nullptr && !current_->done()) {
    ::EnumThreadWindows(::GetCurrentThreadId(), &DialogDriver::FindDialog, reinterpret_cast<LPARAM>(current_));
  }
}

void DialogDriver::Click(HWND dialog, int button) { ::PostMessageA(::GetDlgItem(dialog, button), BM_CLICK, 0, 0); }

void DialogDriver::PressEnter(HWND dialog, int control, bool with_control_key) {
  HWND edit = ::GetDlgItem(dialog, control);
  ::SetFocus(edit);
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  // Posted keys do not change the key state that the receiver reads, so Ctrl is set there by its
  // high bit. It is written on both paths: otherwise a plain Enter after a Ctrl+Enter would still
  // count as Ctrl+Enter.
  keys[VK_CONTROL] = with_control_key ? 0x80 : 0;
  ::SetKeyboardState(keys);
  // The scan code belongs in bits 16 to 23 and the repeat count of 1 in the low word; the key-up
  // adds bits 30 and 31, for a key that was down and is now released.
  const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyA(VK_RETURN, MAPVK_VK_TO_VSC)) << 16;
  ::PostMessageA(edit, WM_KEYDOWN, VK_RETURN, scan | 1);
  ::PostMessageA(edit, WM_KEYUP, VK_RETURN, scan | 1 | (1 << 30) | (1u << 31));
}

std::string DialogDriver::Text(HWND dialog, int control) {
  HWND window = ::GetDlgItem(dialog, control);
  // One more than the length, for the terminating NUL that GetWindowTextA writes; the resize then
  // cuts the string to the characters really copied.
  std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void DialogDriver::Choose(HWND dialog, int control, int entry) {
  HWND list = ::GetDlgItem(dialog, control);
  ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
  // CB_SETCURSEL does not notify.
  ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

std::string CellText(HWND list, int row, int column) {
  char text[256] = {};
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ::SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

std::vector<std::string> ColumnTitles(HWND list) {
  std::vector<std::string> titles;
  // There is no count to ask the list for: the loop ends at the first index for which the list
  // reports no column.
  for (int index = 0;; ++index) {
    char text[256] = {};
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = sizeof text;
    if (!::SendMessageA(list, LVM_GETCOLUMNA, index, reinterpret_cast<LPARAM>(&column))) break;
    titles.push_back(text);
  }
  return titles;
}

std::vector<std::string> MenuItems(HMENU menu) {
  std::vector<std::string> items;
  const UINT default_item = ::GetMenuDefaultItem(menu, FALSE, 0);
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    // Built anew for each item, because GetMenuItemInfoA overwrites cch with the length of the
    // text it found.
    MENUITEMINFOA info{};
    char text[128] = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    ::GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
    if ((info.fType & MFT_SEPARATOR) != 0) {
      items.push_back("-");
      continue;
    }
    // A default item "Open" with the number 7 becomes "*Open|7".
    std::string entry = (info.wID == default_item ? "*" : "") + std::string(text) + "|" + std::to_string(info.wID);
    items.push_back(entry);
  }
  return items;
}

std::string StatusText(HWND status_bar, int part) {
  // SB_GETTEXTA is not told the size of the buffer, so the text of a part must stay below 512
  // characters.
  char text[512] = {};
  ::SendMessageA(status_bar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
  return text;
}

}  // namespace gui_test
