#pragma once

#include <cstdint>
#include <string>

#include "documents/item_collections.h"
#include "shell/modal_dialog.h"

// Edits an output file: its name, its path and its style, chosen from the template
// collection. The file changes only on OK.
class OutputFileDialog : public ModalDialog {
 public:
  OutputFileDialog();

  void Show(HWND owner, OutputFile& file, const ItemCollections::TemplateList& templates);

 private:
  bool OnInit() override;
  bool OnOK() override;

  const ItemCollections::TemplateList* templates_ = nullptr;
  std::string name_;
  std::string path_;
  std::int32_t style_index_ = 0;
  const DocumentTemplate* style_ = nullptr;
};
