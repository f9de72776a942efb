#include "dialogs/document_template_dialog.h"

#include <string>

#include "dialogs/dialog_endings.h"
#include "dialogs/stored_text.h"
#include "resources/resource.h"

namespace {

// In section order: an entry's position is the section's index.
constexpr const char* kSectionNames[DocumentTemplate::kSectionCount] = {
    "Heading", "Site Heading", "New Headline", "Old Headline", "Site Closing", "Closing"};

bool IsSection(std::int32_t index) { return index >= 0 && index < DocumentTemplate::kSectionCount; }

}  // namespace

void DocumentTemplateDialog::Show(HWND owner, DocumentTemplate& document_template) {
  ShowModal(owner, IDD_TEMPLATE, nullptr, &document_template);
}

void DocumentTemplateDialog::KeepShownSection(HWND hwnd) {
  if (IsSection(current_)) ReadStoredText(hwnd, IDC_TEMPLATE_TEXT, working_.section(current_));
}

void DocumentTemplateDialog::ShowSection(HWND hwnd) {
  if (IsSection(current_)) ShowStoredText(hwnd, IDC_TEMPLATE_TEXT, working_.section(current_));
}

INT_PTR DocumentTemplateDialog::DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (IsCancelRequest(message, wparam)) {  // every edit is dropped
    ::EndDialog(hwnd, 0);
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG: {
      current_ = 0;
      template_ = reinterpret_cast<DocumentTemplate*>(lparam);
      working_.Name = template_->Name;
      for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) working_.section(i) = template_->section(i);
      ShowStoredText(hwnd, IDC_NAME, template_->Name);
      ShowSection(hwnd);
      HWND chooser = ::GetDlgItem(hwnd, IDC_TEMPLATE_SECTION);
      for (const char* name : kSectionNames) ::SendMessageA(chooser, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      ::SendMessageA(chooser, CB_SETCURSEL, 0, 0);
      return TRUE;  // the focus goes to the first tab stop, OK
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_TEMPLATE_SECTION:
          if (HIWORD(wparam) != CBN_SELCHANGE) return FALSE;
          KeepShownSection(hwnd);
          current_ = static_cast<std::int32_t>(::SendDlgItemMessageA(hwnd, IDC_TEMPLATE_SECTION, CB_GETCURSEL, 0, 0));
          ShowSection(hwnd);
          return TRUE;
        case IDC_OK:
          KeepShownSection(hwnd);
          for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) template_->section(i) = working_.section(i);
          ReadStoredText(hwnd, IDC_NAME, template_->Name);
          ::EndDialog(hwnd, 0);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}
