#pragma once

#include <string>

#include "shell/modal_dialog.h"

// Shows what templates give on a page: as a question (take these templates, or not) or
// for reading only.
class TemplateResultDialog : public ModalDialog {
 public:
  TemplateResultDialog();

  // True when the user took the offer; with |offer| false there is none and the dialog
  // only closes.
  bool Show(HWND owner, const std::string& caption, const std::string& text, bool offer);

 private:
  bool OnInit() override;
  bool OnOK() override;

  std::string caption_;
  std::string text_;
  bool offer_ = false;
};
