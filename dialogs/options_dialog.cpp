#include "dialogs/options_dialog.h"

#include <string>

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

OptionsDialog::OptionsDialog() : ModalDialog(IDD_OPTIONS) {}

void OptionsDialog::Show(HWND owner, Options& options) {
  options_ = options;
  if (Run(owner)) options = options_;
}

bool OptionsDialog::OnInit() {
  ::SetDlgItemInt(hwnd_, IDC_OPTIONS_TIMER_INTERVAL, options_.TimerInterval, FALSE);
  ::CheckDlgButton(hwnd_, IDC_OPTIONS_TIMER_ENABLED, options_.TimerEnabled ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(hwnd_, IDC_OPTIONS_AUTO_SAVE, options_.AutoSave ? BST_CHECKED : BST_UNCHECKED);
  ::SetDlgItemTextA(hwnd_, IDC_OPTIONS_EXECUTE, options_.Execute.c_str());
  return true;  // the focus goes to the first tab stop, OK
}

bool OptionsDialog::OnOK() {
  options_.TimerInterval = ReadInterval(hwnd_);
  options_.TimerEnabled = ::IsDlgButtonChecked(hwnd_, IDC_OPTIONS_TIMER_ENABLED) == BST_CHECKED;
  options_.AutoSave = ::IsDlgButtonChecked(hwnd_, IDC_OPTIONS_AUTO_SAVE) == BST_CHECKED;
  GetDlgItemString(hwnd_, IDC_OPTIONS_EXECUTE, options_.Execute);
  return true;
}
