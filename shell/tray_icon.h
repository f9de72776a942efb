#pragma once

#include <windows.h>
#include <shellapi.h>

// The program's icon in the notification area. Each call is one Shell_NotifyIconA and
// returns whether it succeeded. Add and Modify set an icon only when |icon| is given, a
// tip only when |tip| is (cut to 63 characters), and a callback only when it is not 0.
bool TrayIconAdd(HWND window, UINT id, HICON icon, const char* tip, UINT callback_message);
bool TrayIconModify(HWND window, UINT id, HICON icon, const char* tip, UINT callback_message);
bool TrayIconDelete(HWND window, UINT id);

// Shows a balloon over the existing icon: |title| (63 characters at most) over |text|
// (255 at most, never cut inside a character), with the information, warning or error
// picture of |info_flags| (NIIF_*). The record has the larger size that balloons need.
bool TrayIconBalloon(HWND window, UINT id, const char* title, const char* text, DWORD info_flags);
NOTIFYICONDATAA TrayIconBalloonRecord(HWND window, UINT id, const char* title, const char* text, DWORD info_flags);

// The record that Add and Modify hand to the shell.
NOTIFYICONDATAA TrayIconRecord(HWND window, UINT id, HICON icon, const char* tip, UINT callback_message);
