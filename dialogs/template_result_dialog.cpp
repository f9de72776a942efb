/*
 * Shows a text either as an offer or for reading only. Show fills the three members before Run,
 * because OnInit reads them once the window exists.
 */
#include "dialogs/template_result_dialog.h"

#include "resources/resource.h"
#include "shell/resource_text.h"

TemplateResultDialog::TemplateResultDialog() : ModalDialog(IDD_TEMPLATE_RESULT) {}

bool TemplateResultDialog::Show(HWND owner, const std::string& caption, const std::string& text, bool offer) {
  caption_ = caption;
  // An edit box breaks lines at CR LF only.
  text_.clear();
  for (const char c : text) {
    // "a\nb" becomes "a\r\nb", while a "\r\n" already there is kept and gets no second CR.
    if (c == '\n' && (text_.empty() || text_.back() != '\r')) text_.push_back('\r');
    text_.push_back(c);
  }
  offer_ = offer;
  // The button also ends a read-only dialog with OK, so offer_ keeps that from counting as
  // acceptance.
  return Run(owner) && offer_;
}

bool TemplateResultDialog::OnInit() {
  ::SetWindowTextA(hwnd_, caption_.c_str());
  ::SetDlgItemTextA(hwnd_, IDC_RESULT_TEXT, text_.c_str());
  ::SetDlgItemTextA(hwnd_, IDC_OK, ResourceText(offer_ ? IDS_USE_TEMPLATES : IDS_CLOSE).c_str());
  if (!offer_) ::ShowWindow(::GetDlgItem(hwnd_, IDC_CANCEL), SW_HIDE);
  ::SetFocus(::GetDlgItem(hwnd_, IDC_OK));
  return false;  // the focus was set here
}

bool TemplateResultDialog::OnOK() { return true; }
