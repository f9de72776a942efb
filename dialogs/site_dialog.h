#pragma once

#include <array>
#include <string>

#include "dialogs/site_template_tools.h"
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
  // Ends a dialog of its system menu's tools that stands over it as Cancel would; false
  // when none does.
  bool CancelTool() { return tools_.CancelOpen(); }

 private:
  bool OnInit() override;
  bool OnOK() override;
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  SiteTemplateTools tools_;

  // The fields while the dialog is open, in the order of the field table.
  std::array<std::string, kFieldCount> fields_;
};
