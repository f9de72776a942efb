#pragma once

#include <windows.h>

// Prints, one fact a line, what the program's main window shows and runs with, read from
// outside: the list's column widths and rows (as UTF-16, so the code page the program
// passes its texts in shows), the status bar's first part, the toolbar's button size and
// the common controls DLL it loaded. Returns false when the process cannot be read.
bool PrintWindowProbe(HWND window);
