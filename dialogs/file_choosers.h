#pragma once

#include <windows.h>

#include <string>

// The open and save choosers of item files: "Tarvo File (*.tvo)" or all files, ".tvo"
// added to a name typed without extension, the current directory left as it was. False
// when the user cancelled.
bool ChooseImportFile(HWND owner, std::string& path);
bool ChooseExportFile(HWND owner, std::string& path);
