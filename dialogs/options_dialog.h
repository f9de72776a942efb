#pragma once

#include "persistence/options.h"
#include "shell/dialog.h"

// Edits the options the user sets here: automatic checks and their interval, automatic
// saving and the command run after each check. OK and Cancel both end with 0.
class OptionsDialog : public Dialog {
 public:
  void Show(HWND owner, Options& options);

  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  Options* options_ = nullptr;
};
