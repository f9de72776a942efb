#pragma once

#include <cstdint>

#include "documents/document_template.h"
#include "shell/dialog.h"

// Edits a document template's name and its six sections, one section at a time. Edits
// gather in a working copy and reach the template together on OK; Cancel and the close
// box drop them. Both end the showing with 0.
class DocumentTemplateDialog : public Dialog {
 public:
  void Show(HWND owner, DocumentTemplate& document_template);

  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void KeepShownSection(HWND hwnd);
  void ShowSection(HWND hwnd);

  DocumentTemplate* template_ = nullptr;
  DocumentTemplate working_;
  std::int32_t current_ = 0;
};
