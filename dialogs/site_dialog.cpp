/*
 * Show copies the site's strings into fields_, runs the dialog on those copies and writes them
 * back only after OK. OnInit and OnOK move the copies to and from the controls, and kFields pairs
 * each control with its member, so its order must match fields_ throughout.
 */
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
  tools_.SetCharset(site.Charset);
  if (!Run(owner)) return false;
  for (int i = 0; i < kFieldCount; ++i) site.*kFields[i].member = fields_[i];
  return true;
}

bool SiteDialog::OnInit() {
  for (int i = 0; i < kFieldCount; ++i) ShowStoredText(hwnd_, kFields[i].control, fields_[i]);
  SiteTemplateTools::AddToSystemMenu(hwnd_);
  return true;  // the focus goes to the first tab stop, OK
}

bool SiteDialog::OnMessage(UINT message, WPARAM wparam, LPARAM) {
  if (message != WM_SYSCOMMAND) return false;
  // Windows uses the low four bits of a WM_SYSCOMMAND wparam itself, so they are masked off before
  // the compare; the item ids must have those bits zero to match.
  switch (wparam & 0xFFF0) {
    case IDM_SITE_FIND_TEMPLATE: tools_.FindFromExample(hwnd_); return true;
    case IDM_SITE_TEST_TEMPLATES: tools_.TestTemplates(hwnd_); return true;
    default: return false;
  }
}

bool SiteDialog::OnOK() {
  for (int i = 0; i < kFieldCount; ++i) ReadStoredText(hwnd_, kFields[i].control, fields_[i]);
  return true;
}
