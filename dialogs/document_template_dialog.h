#pragma once

#include <cstdint>

#include "documents/document_template.h"
#include "shell/modal_dialog.h"

// Edits a document template's name and its six sections, one section at a time. Edits
// gather in a working copy and reach the template together on OK; Cancel and the close
// box drop them.
class DocumentTemplateDialog : public ModalDialog {
 public:
  DocumentTemplateDialog();

  void Show(HWND owner, DocumentTemplate& document_template);

 private:
  bool OnInit() override;
  bool OnOK() override;
  bool OnCommand(WORD control_id, WORD notify_code) override;

  void KeepShownSection();
  void ShowSection();

  DocumentTemplate working_;
  std::int32_t current_ = 0;
};
