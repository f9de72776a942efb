#include "dialogs/site_dialog.h"

#include "dialogs/dialog_endings.h"
#include "dialogs/stored_text.h"
#include "resources/resource.h"

namespace {

struct Field {
  int control;
  std::string Site::*member;
};

constexpr Field kFields[SiteDialog::kFieldCount] = {
    {IDC_NAME, &Site::Name},
    {IDC_SITE_DATA_URL, &Site::DataUrl},
    {IDC_SITE_LINK_URL, &Site::LinkUrl},
    {IDC_SITE_TEMPLATE, &Site::Template},
    {IDC_SITE_HEADLINE_TEMPLATE, &Site::HeadlineTemplate},
    {IDC_SITE_NEWS_TEMPLATE, &Site::InternalNewsTemplate},
};

}  // namespace

bool SiteDialog::Show(HWND owner, Site& site) { return ShowModal(owner, IDD_SITE, nullptr, &site) == kAccepted; }

INT_PTR SiteDialog::DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (IsCancelRequest(message, wparam)) {
    ::EndDialog(hwnd, kCancelled);
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG:
      site_ = reinterpret_cast<Site*>(lparam);
      for (int i = 0; i < kFieldCount; ++i) {
        working_[i] = site_->*kFields[i].member;
        ShowStoredText(hwnd, kFields[i].control, working_[i]);
      }
      return TRUE;  // the focus goes to the first tab stop, OK
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_OK) {
        for (int i = 0; i < kFieldCount; ++i) {
          ReadStoredText(hwnd, kFields[i].control, working_[i]);
          site_->*kFields[i].member = working_[i];
        }
        ::EndDialog(hwnd, kAccepted);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
