/*
 * Edits the sections of a document template through a single text box and a section chooser. Show
 * copies the template into working_ and copies it back only when the dialog ends with OK. In
 * between, current_ says which section the box holds, and its text moves to working_ whenever
 * another section is chosen and once more on OK.
 */
#include "dialogs/document_template_dialog.h"

#include <string>

#include "dialogs/stored_text.h"
#include "resources/resource.h"

namespace {

// In section order: an entry's position is the section's index.
constexpr const char* kSectionNames[DocumentTemplate::kSectionCount] = {
    "Heading", "Site Heading", "New Headline", "Old Headline", "Site Closing", "Closing"};

// The chooser gives CB_ERR, which is -1, when nothing is selected; no section is then read or
// shown.
bool IsSection(std::int32_t index) { return index >= 0 && index < DocumentTemplate::kSectionCount; }

}  // namespace

DocumentTemplateDialog::DocumentTemplateDialog() : ModalDialog(IDD_TEMPLATE) {}

void DocumentTemplateDialog::Show(HWND owner, DocumentTemplate& document_template) {
  working_.Name = document_template.Name;
  for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) working_.section(i) = document_template.section(i);
  if (!Run(owner)) return;
  for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) document_template.section(i) = working_.section(i);
  document_template.Name = working_.Name;
}

void DocumentTemplateDialog::KeepShownSection() {
  if (IsSection(current_)) ReadStoredText(hwnd_, IDC_TEMPLATE_TEXT, working_.section(current_));
}

void DocumentTemplateDialog::ShowSection() {
  if (IsSection(current_)) ShowStoredText(hwnd_, IDC_TEMPLATE_TEXT, working_.section(current_));
}

bool DocumentTemplateDialog::OnInit() {
  current_ = 0;
  ShowStoredText(hwnd_, IDC_NAME, working_.Name);
  ShowSection();
  HWND chooser = ::GetDlgItem(hwnd_, IDC_TEMPLATE_SECTION);
  // The chooser's position is later used as the section index, so the entries must stay in this
  // order.
  for (const char* name : kSectionNames) ::SendMessageA(chooser, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  ::SendMessageA(chooser, CB_SETCURSEL, 0, 0);
  return true;  // the focus goes to the first tab stop, OK
}

bool DocumentTemplateDialog::OnCommand(WORD control_id, WORD notify_code) {
  if (control_id != IDC_TEMPLATE_SECTION || notify_code != CBN_SELCHANGE) return false;
  // The box still holds the old section's text, so it is stored before current_ changes; the other
  // way round it would overwrite the newly chosen section.
  KeepShownSection();
  current_ = static_cast<std::int32_t>(::SendDlgItemMessageA(hwnd_, IDC_TEMPLATE_SECTION, CB_GETCURSEL, 0, 0));
  ShowSection();
  return true;
}

bool DocumentTemplateDialog::OnOK() {
  KeepShownSection();
  ReadStoredText(hwnd_, IDC_NAME, working_.Name);
  return true;
}
