#pragma once

#include <string>
#include <vector>

#include "shell/modal_dialog.h"

// Asks for one or two headlines as the page shows them in a browser, for the templates
// from an example.
class ExamplesDialog : public ModalDialog {
 public:
  ExamplesDialog();

  // The headlines typed, the first never empty; false when the user cancelled.
  bool Ask(HWND owner, std::vector<std::string>& examples);

 private:
  bool OnInit() override;
  bool OnOK() override;

  std::string first_;
  std::string second_;
};
