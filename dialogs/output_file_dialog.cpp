#include "dialogs/output_file_dialog.h"

#include "base/legacy_text.h"
#include "dialogs/dialog_endings.h"
#include "dialogs/stored_text.h"
#include "resources/resource.h"

void OutputFileDialog::Show(HWND owner, OutputFile& file, const ItemCollections::TemplateList& templates) {
  Subject subject{&file, &templates};
  ShowModal(owner, IDD_OUTPUT_FILE, nullptr, &subject);
}

void OutputFileDialog::Fill(HWND hwnd) {
  ShowStoredText(hwnd, IDC_NAME, file_->Name);
  ShowStoredText(hwnd, IDC_OUTPUT_FILE_PATH, file_->File);
  HWND styles = ::GetDlgItem(hwnd, IDC_OUTPUT_FILE_STYLE);
  // The style itself wins over its index; the index picks only when the style is gone.
  LRESULT by_style = CB_ERR;
  LRESULT by_index = CB_ERR;
  for (std::size_t i = 0; i < templates_->size(); ++i) {
    const DocumentTemplate* entry = (*templates_)[i].get();
    const std::string name = LegacyTextAsUtf8(entry->Name);
    const LRESULT at = ::SendMessageA(styles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (at < 0) continue;
    ::SendMessageA(styles, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
    if (entry == file_->Style) by_style = at;
    if (static_cast<std::int64_t>(i) == file_->StyleIndex) by_index = at;
  }
  const LRESULT chosen = by_style != CB_ERR ? by_style : by_index;
  if (chosen != CB_ERR) ::SendMessageA(styles, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void OutputFileDialog::ReadBack(HWND hwnd) {
  ReadStoredText(hwnd, IDC_NAME, file_->Name);
  ReadStoredText(hwnd, IDC_OUTPUT_FILE_PATH, file_->File);
  HWND styles = ::GetDlgItem(hwnd, IDC_OUTPUT_FILE_STYLE);
  const LRESULT selected = ::SendMessageA(styles, CB_GETCURSEL, 0, 0);
  const LRESULT index =
      selected == CB_ERR ? CB_ERR : ::SendMessageA(styles, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
  if (index >= 0 && static_cast<std::size_t>(index) < templates_->size()) {
    file_->StyleIndex = static_cast<std::int32_t>(index);
    file_->Style = (*templates_)[static_cast<std::size_t>(index)].get();
  } else {
    // Nothing fits: the first template, as the writer takes a missing style.
    file_->StyleIndex = 0;
    file_->Style = templates_->empty() ? nullptr : templates_->front().get();
  }
}

INT_PTR OutputFileDialog::DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (IsCancelRequest(message, wparam)) {
    ::EndDialog(hwnd, 0);
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG: {
      const auto* subject = reinterpret_cast<const Subject*>(lparam);
      file_ = subject->file;
      templates_ = subject->templates;
      Fill(hwnd);
      return TRUE;  // the focus goes to the first tab stop, Cancel
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_OK) {
        ReadBack(hwnd);
        ::EndDialog(hwnd, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
