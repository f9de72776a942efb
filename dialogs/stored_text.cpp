/*
 * Shows a stored string as UTF-8 and, on reading back, replaces it only when the control's text
 * differs from that same conversion.
 */
#include "dialogs/stored_text.h"

#include "base/legacy_text.h"
#include "shell/dialog.h"

void ShowStoredText(HWND dialog, int control, const std::string& stored) {
  ::SetDlgItemTextA(dialog, control, LegacyTextAsUtf8(stored).c_str());
}

void ReadStoredText(HWND dialog, int control, std::string& stored) {
  std::string shown;
  GetDlgItemString(dialog, control, shown);
  if (shown != LegacyTextAsUtf8(stored)) stored = std::move(shown);
}
