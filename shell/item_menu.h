#pragma once

#include <windows.h>

// Rebuilds |menu| as the Edit menu (|is_edit_menu|) or the list's right-click menu for
// |selected| selected rows of |list| (0 sites, 1 output files, 2 document templates).
// In the right-click menu the item that activation performs is the default.
HMENU BuildItemMenu(HMENU menu, int selected, int list, bool is_edit_menu);
