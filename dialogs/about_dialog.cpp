#include "dialogs/about_dialog.h"

#include "dialogs/dialog_endings.h"
#include "resources/resource.h"

std::string FormatBuildStamp(std::string_view date, std::string_view time) {
  std::string_view day = date.substr(4, 2);
  if (!day.empty() && day.front() == ' ') day.remove_prefix(1);
  std::string stamp = "Built ";
  stamp.append(date.substr(0, 3)).append(" ").append(day).append(" ").append(date.substr(7));
  stamp.append(", ").append(time).append(".");
  return stamp;
}

std::string BuildStamp() { return FormatBuildStamp(__DATE__, __TIME__); }

void AboutDialog::Show(HWND owner) { ShowModal(owner, IDD_ABOUT, nullptr, nullptr); }

INT_PTR AboutDialog::DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
  if (IsCancelRequest(message, wparam)) {  // Escape and the close box close it as OK does
    ::EndDialog(hwnd, 0);
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG: {
      char text[1024] = {};
      ::LoadStringA(::GetModuleHandleA(nullptr), IDS_ABOUT_TEXT, text, sizeof text);
      ::SetDlgItemTextA(hwnd, IDC_ABOUT_TEXT, text);
      ::SetDlgItemTextA(hwnd, IDC_ABOUT_BUILD, BuildStamp().c_str());
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) != IDC_OK) return FALSE;
      ::EndDialog(hwnd, 0);
      return TRUE;
    default:
      return FALSE;
  }
}
