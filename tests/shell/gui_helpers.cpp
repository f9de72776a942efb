#include "tests/shell/gui_helpers.h"

#include <commctrl.h>

namespace gui_test {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
    // Wakes for the next message or the next look at |done|.
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

BoxAnswerer* BoxAnswerer::current_ = nullptr;

BoxAnswerer::BoxAnswerer(int button) : button_(button) {
  current_ = this;
  timer_ = ::SetTimer(nullptr, 0, 10, &BoxAnswerer::OnTimer);
}

BoxAnswerer::~BoxAnswerer() {
  ::KillTimer(nullptr, timer_);
  current_ = nullptr;
}

BOOL CALLBACK BoxAnswerer::FindBox(HWND window, LPARAM self) {
  char class_name[16] = {};
  ::GetClassNameA(window, class_name, sizeof class_name);
  if (lstrcmpA(class_name, "#32770") != 0 || !::IsWindowVisible(window) || !::IsWindowEnabled(window)) return TRUE;
  auto* answerer = reinterpret_cast<BoxAnswerer*>(self);
  char text[1024] = {};
  ::GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
  answerer->texts_.push_back(text);
  ++answerer->answered_;
  // Posted: the click may open a nested box of its own.
  ::PostMessageA(::GetDlgItem(window, answerer->button_), BM_CLICK, 0, 0);
  return FALSE;
}

void CALLBACK BoxAnswerer::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (current_ != nullptr) ::EnumThreadWindows(::GetCurrentThreadId(), &BoxAnswerer::FindBox, reinterpret_cast<LPARAM>(current_));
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
    std::string entry = (info.wID == default_item ? "*" : "") + std::string(text) + "|" + std::to_string(info.wID);
    items.push_back(entry);
  }
  return items;
}

std::string StatusText(HWND status_bar, int part) {
  char text[512] = {};
  ::SendMessageA(status_bar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
  return text;
}

}  // namespace gui_test
