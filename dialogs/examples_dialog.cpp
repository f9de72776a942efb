#include "dialogs/examples_dialog.h"

#include "resources/resource.h"

namespace {

bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

ExamplesDialog::ExamplesDialog() : ModalDialog(IDD_EXAMPLES) {}

bool ExamplesDialog::Ask(HWND owner, std::vector<std::string>& examples) {
  if (!Run(owner)) return false;
  examples.clear();
  for (const std::string* text : {&first_, &second_}) {
    if (!Blank(*text)) examples.push_back(*text);
  }
  return true;
}

bool ExamplesDialog::OnInit() {
  // The boxes keep what was typed last time: a second try often changes one word.
  ::SetDlgItemTextA(hwnd_, IDC_EXAMPLE_FIRST, first_.c_str());
  ::SetDlgItemTextA(hwnd_, IDC_EXAMPLE_SECOND, second_.c_str());
  return true;
}

bool ExamplesDialog::OnOK() {
  GetDlgItemString(hwnd_, IDC_EXAMPLE_FIRST, first_);
  GetDlgItemString(hwnd_, IDC_EXAMPLE_SECOND, second_);
  if (Blank(first_)) std::swap(first_, second_);
  if (!Blank(first_)) return true;
  // Nothing to look for: the dialog stays open.
  ::MessageBeep(MB_OK);
  ::SetFocus(::GetDlgItem(hwnd_, IDC_EXAMPLE_FIRST));
  return false;
}
