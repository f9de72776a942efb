#include "shell/tray_icon.h"

#include <cstring>
#include <string_view>

#include "base/utf8.h"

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
    // The first version holds 63 bytes and a zero; a cut inside a UTF-8 character would
    // show as U+FFFD.
    const std::string_view fits = Utf8Prefix(tip, 63);
    fits.copy(record.szTip, fits.size());
    record.szTip[fits.size()] = '\0';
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

namespace {

// Copies at most |size| - 1 bytes of |text| and a zero; a UTF-8 character that does not
// fit whole is left out, so that the shell never shows half of one.
template <std::size_t size>
void CopyWhole(char (&field)[size], const char* text) {
  std::size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length > size - 1) {
    length = size - 1;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  if (length > 0) std::memcpy(field, text, length);
  field[length] = '\0';
}

}  // namespace

NOTIFYICONDATAA TrayIconBalloonRecord(HWND window, UINT id, const char* title, const char* text, DWORD info_flags) {
  NOTIFYICONDATAA record{};
  record.cbSize = NOTIFYICONDATAA_V2_SIZE;
  record.hWnd = window;
  record.uID = id;
  record.uFlags = NIF_INFO;
  CopyWhole(record.szInfo, text);
  CopyWhole(record.szInfoTitle, title);
  record.uTimeout = 10000;  // the shell keeps it at least this long while the user is there
  record.dwInfoFlags = info_flags;
  return record;
}

bool TrayIconBalloon(HWND window, UINT id, const char* title, const char* text, DWORD info_flags) {
  NOTIFYICONDATAA record = TrayIconBalloonRecord(window, id, title, text, info_flags);
  return ::Shell_NotifyIconA(NIM_MODIFY, &record) != FALSE;
}
