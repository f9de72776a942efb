#include "shell/tray_icon.h"

namespace {

// The first version of the record: its size comes from the SDK, which differs between
// 32-bit and 64-bit builds.
NOTIFYICONDATAA Record(HWND window, UINT id) {
  NOTIFYICONDATAA record{};
  record.cbSize = NOTIFYICONDATAA_V1_SIZE;
  record.hWnd = window;
  record.uID = id;
  return record;
}

}  // namespace

NOTIFYICONDATAA TrayIconRecord(HWND window, UINT id, HICON icon, const char* tip, UINT callback_message) {
  NOTIFYICONDATAA record = Record(window, id);
  if (icon != nullptr) {
    record.uFlags |= NIF_ICON;
    record.hIcon = icon;
  }
  if (tip != nullptr) {
    record.uFlags |= NIF_TIP;
    lstrcpynA(record.szTip, tip, 64);  // the first version holds 63 characters and a zero
  }
  if (callback_message != 0) {
    record.uFlags |= NIF_MESSAGE;
    record.uCallbackMessage = callback_message;
  }
  return record;
}

namespace {

bool Notify(DWORD message, HWND window, UINT id, HICON icon, const char* tip, UINT callback_message) {
  NOTIFYICONDATAA record = TrayIconRecord(window, id, icon, tip, callback_message);
  return ::Shell_NotifyIconA(message, &record) != FALSE;
}

}  // namespace

bool TrayIconAdd(HWND window, UINT id, HICON icon, const char* tip, UINT callback_message) {
  return Notify(NIM_ADD, window, id, icon, tip, callback_message);
}

bool TrayIconModify(HWND window, UINT id, HICON icon, const char* tip, UINT callback_message) {
  return Notify(NIM_MODIFY, window, id, icon, tip, callback_message);
}

bool TrayIconDelete(HWND window, UINT id) {
  NOTIFYICONDATAA record = Record(window, id);
  return ::Shell_NotifyIconA(NIM_DELETE, &record) != FALSE;
}
