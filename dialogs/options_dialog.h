#pragma once

#include "persistence/options.h"
#include "shell/modal_dialog.h"

// Edits the options the user sets here: automatic checks and their interval, automatic
// saving and the command run after each check. The options change only on OK.
class OptionsDialog : public ModalDialog {
 public:
  OptionsDialog();

  void Show(HWND owner, Options& options);

 private:
  bool OnInit() override;
  bool OnOK() override;

  Options options_;
};
