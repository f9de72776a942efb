/*
 * Edits copies of an output file's fields and writes them back only on OK. The style is held
 * twice, as an index into the template list and as a pointer to the template, and OnOK sets both
 * together so that they agree. The pointer is not owned: the template must outlive its use in the
 * file.
 */
#include "dialogs/output_file_dialog.h"

#include "base/legacy_text.h"
#include "dialogs/stored_text.h"
#include "resources/resource.h"

OutputFileDialog::OutputFileDialog() : ModalDialog(IDD_OUTPUT_FILE) {}

void OutputFileDialog::Show(HWND owner, OutputFile& file, const ItemCollections::TemplateList& templates) {
  // Only the address is kept, so the list must stay in place and unchanged while the dialog runs.
  templates_ = &templates;
  name_ = file.Name;
  path_ = file.File;
  style_index_ = file.StyleIndex;
  style_ = file.Style;
  if (!Run(owner)) return;
  file.Name = name_;
  file.File = path_;
  file.StyleIndex = style_index_;
  file.Style = style_;
}

bool OutputFileDialog::OnInit() {
  ShowStoredText(hwnd_, IDC_NAME, name_);
  ShowStoredText(hwnd_, IDC_OUTPUT_FILE_PATH, path_);
  HWND styles = ::GetDlgItem(hwnd_, IDC_OUTPUT_FILE_STYLE);
  // The style itself wins over its index; the index picks only when the style is gone.
  LRESULT by_style = CB_ERR;
  LRESULT by_index = CB_ERR;
  for (std::size_t i = 0; i < templates_->size(); ++i) {
    const DocumentTemplate* entry = (*templates_)[i].get();
    const std::string name = LegacyTextAsUtf8(entry->Name);
    const LRESULT at = ::SendMessageA(styles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // An entry that could not be added is skipped, after which positions and indexes differ: if
    // template 1 of three fails, template 2 sits at position 1. The item data therefore carries
    // the index.
    if (at < 0) continue;
    ::SendMessageA(styles, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
    if (entry == style_) by_style = at;
    if (static_cast<std::int64_t>(i) == style_index_) by_index = at;
  }
  const LRESULT chosen = by_style != CB_ERR ? by_style : by_index;
  if (chosen != CB_ERR) ::SendMessageA(styles, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  return true;  // the focus goes to the first tab stop, Cancel
}

bool OutputFileDialog::OnOK() {
  ReadStoredText(hwnd_, IDC_NAME, name_);
  ReadStoredText(hwnd_, IDC_OUTPUT_FILE_PATH, path_);
  HWND styles = ::GetDlgItem(hwnd_, IDC_OUTPUT_FILE_STYLE);
  const LRESULT selected = ::SendMessageA(styles, CB_GETCURSEL, 0, 0);
  const LRESULT index =
      selected == CB_ERR ? CB_ERR : ::SendMessageA(styles, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
  // CB_ERR is negative, so having no selection also ends in the else branch.
  if (index >= 0 && static_cast<std::size_t>(index) < templates_->size()) {
    style_index_ = static_cast<std::int32_t>(index);
    style_ = (*templates_)[static_cast<std::size_t>(index)].get();
  } else {
    // Nothing fits: the first template, as the writer takes a missing style.
    style_index_ = 0;
    style_ = templates_->empty() ? nullptr : templates_->front().get();
  }
  return true;
}
