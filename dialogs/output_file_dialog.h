#pragma once

#include "documents/item_collections.h"
#include "shell/dialog.h"

// Edits an output file in place: its name, its path and its style, chosen from the
// template collection. OK and Cancel both end the showing with 0.
class OutputFileDialog : public Dialog {
 public:
  void Show(HWND owner, OutputFile& file, const ItemCollections::TemplateList& templates);

  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  struct Subject {
    OutputFile* file;
    const ItemCollections::TemplateList* templates;
  };

  void Fill(HWND hwnd);
  void ReadBack(HWND hwnd);

  OutputFile* file_ = nullptr;
  const ItemCollections::TemplateList* templates_ = nullptr;
};
