#include "dialogs/site_dialog.h"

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

SiteDialog::SiteDialog() : ModalDialog(IDD_SITE) {}

bool SiteDialog::Show(HWND owner, Site& site) {
  for (int i = 0; i < kFieldCount; ++i) fields_[i] = site.*kFields[i].member;
  if (!Run(owner)) return false;
  for (int i = 0; i < kFieldCount; ++i) site.*kFields[i].member = fields_[i];
  return true;
}

bool SiteDialog::OnInit() {
  for (int i = 0; i < kFieldCount; ++i) ShowStoredText(hwnd_, kFields[i].control, fields_[i]);
  return true;  // the focus goes to the first tab stop, OK
}

bool SiteDialog::OnOK() {
  for (int i = 0; i < kFieldCount; ++i) ReadStoredText(hwnd_, kFields[i].control, fields_[i]);
  return true;
}
