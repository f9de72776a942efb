#pragma once

#include <string>
#include <string_view>

#include "shell/modal_dialog.h"

// "Built Jun 23 2000, 13:25:15." from a compiler's date ("Mmm dd yyyy", a one-digit day
// padded with a blank) and time ("hh:mm:ss"); the day is written without the pad.
std::string FormatBuildStamp(std::string_view date, std::string_view time);
// The stamp of this build.
std::string BuildStamp();

// The About box: the product's name, the About text and the build stamp. Escape and the
// close box close it as OK does.
class AboutDialog : public ModalDialog {
 public:
  AboutDialog();

  void Show(HWND owner);

 private:
  bool OnInit() override;
  bool OnOK() override { return true; }
};
