#pragma once

#include <array>
#include <string>

#include "engine/site.h"
#include "shell/modal_dialog.h"

// Edits the six fields a user gives a site. The site changes only on OK; nothing is
// checked, so empty or odd values are taken as typed.
class SiteDialog : public ModalDialog {
 public:
  static constexpr int kFieldCount = 6;

  SiteDialog();

  // True when the user pressed OK.
  bool Show(HWND owner, Site& site);

 private:
  bool OnInit() override;
  bool OnOK() override;

  // The fields while the dialog is open, in the order of the field table.
  std::array<std::string, kFieldCount> fields_;
};
