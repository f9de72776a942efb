#include "dialogs/options_dialog.h"

#include <string>

#include "dialogs/dialog_endings.h"
#include "resources/resource.h"

namespace {

// Text that is not an unsigned number gives 0; it is not reported. A minus sign is none:
// Windows gives 0 for it, where Wine's conversion wraps "-5" round to 4294967291.
std::uint32_t ReadInterval(HWND hwnd) {
  std::string text;
  GetDlgItemString(hwnd, IDC_OPTIONS_TIMER_INTERVAL, text);
  const std::size_t first = text.find_first_not_of(" \t");
  if (first != std::string::npos && text[first] == '-') return 0;
  return ::GetDlgItemInt(hwnd, IDC_OPTIONS_TIMER_INTERVAL, nullptr, FALSE);
}

}  // namespace

void OptionsDialog::Show(HWND owner, Options& options) { ShowModal(owner, IDD_OPTIONS, nullptr, &options); }

INT_PTR OptionsDialog::DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (IsCancelRequest(message, wparam)) {
    ::EndDialog(hwnd, 0);
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG:
      options_ = reinterpret_cast<Options*>(lparam);
      ::SetDlgItemInt(hwnd, IDC_OPTIONS_TIMER_INTERVAL, options_->TimerInterval, FALSE);
      ::CheckDlgButton(hwnd, IDC_OPTIONS_TIMER_ENABLED, options_->TimerEnabled ? BST_CHECKED : BST_UNCHECKED);
      ::CheckDlgButton(hwnd, IDC_OPTIONS_AUTO_SAVE, options_->AutoSave ? BST_CHECKED : BST_UNCHECKED);
      ::SetDlgItemTextA(hwnd, IDC_OPTIONS_EXECUTE, options_->Execute.c_str());
      return TRUE;  // the focus goes to the first tab stop, OK
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_OK) {
        options_->TimerInterval = ReadInterval(hwnd);
        options_->TimerEnabled = ::IsDlgButtonChecked(hwnd, IDC_OPTIONS_TIMER_ENABLED) == BST_CHECKED;
        options_->AutoSave = ::IsDlgButtonChecked(hwnd, IDC_OPTIONS_AUTO_SAVE) == BST_CHECKED;
        GetDlgItemString(hwnd, IDC_OPTIONS_EXECUTE, options_->Execute);
        ::EndDialog(hwnd, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
