#pragma once

#include <array>
#include <string>

#include "engine/site.h"
#include "shell/dialog.h"

// Edits the six fields a user gives a site. The site changes only on OK; nothing is
// checked, so empty or odd values are taken as typed.
class SiteDialog : public Dialog {
 public:
  static constexpr INT_PTR kAccepted = 0;
  static constexpr INT_PTR kCancelled = 1;
  static constexpr int kFieldCount = 6;

  // True when the user pressed OK.
  bool Show(HWND owner, Site& site);

  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  Site* site_ = nullptr;
  // The fields while the dialog is open, in the order of the field table.
  std::array<std::string, kFieldCount> working_;
};
