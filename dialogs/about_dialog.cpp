/*
 * Shows the About box, filling its text from a string resource and its stamp from the date and
 * time the compiler gave this file.
 */
#include "dialogs/about_dialog.h"

#include "resources/resource.h"

std::string FormatBuildStamp(std::string_view date, std::string_view time) {
  // In "Jun  3 2000" the day is the two characters from index 4, " 3", which becomes "3"; the year
  // starts at index 7.
  std::string_view day = date.substr(4, 2);
  if (!day.empty() && day.front() == ' ') day.remove_prefix(1);
  std::string stamp = "Built ";
  stamp.append(date.substr(0, 3)).append(" ").append(day).append(" ").append(date.substr(7));
  stamp.append(", ").append(time).append(".");
  return stamp;
}

std::string BuildStamp() { return FormatBuildStamp(__DATE__, __TIME__); }

AboutDialog::AboutDialog() : ModalDialog(IDD_ABOUT) {}

void AboutDialog::Show(HWND owner) { Run(owner); }

bool AboutDialog::OnInit() {
  char text[1024] = {};
  ::LoadStringA(::GetModuleHandleA(nullptr), IDS_ABOUT_TEXT, text, sizeof text);
  ::SetDlgItemTextA(hwnd_, IDC_ABOUT_TEXT, text);
  ::SetDlgItemTextA(hwnd_, IDC_ABOUT_BUILD, BuildStamp().c_str());
  return true;
}
