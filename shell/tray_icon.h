#pragma once

#include <windows.h>
#include <shellapi.h>

// The program's icon in the notification area. Each call is one Shell_NotifyIconA and
// returns whether it succeeded. Add and Modify set an icon only when |icon| is given, a
// tip only when |tip| is (cut to 63 characters), and a callback only when it is not 0.
bool TrayIconAdd(HWND window, UINT id, HICON icon, const char* tip, UINT callback_message);
bool TrayIconModify(HWND window, UINT id, HICON icon, const char* tip, UINT callback_message);
bool TrayIconDelete(HWND window, UINT id);

// The record that Add and Modify hand to the shell.
NOTIFYICONDATAA TrayIconRecord(HWND window, UINT id, HICON icon, const char* tip, UINT callback_message);
