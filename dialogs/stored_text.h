#pragma once

#include <windows.h>

#include <string>

// A stored text in an edit control. Text that an older build stored in the legacy code
// page is shown converted, and OK gives back the stored bytes themselves unless the user
// changed what was shown: a text nobody edited never comes back as U+FFFD or converted.
void ShowStoredText(HWND dialog, int control, const std::string& stored);
void ReadStoredText(HWND dialog, int control, std::string& stored);
