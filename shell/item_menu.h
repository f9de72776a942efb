#pragma once

#include <windows.h>

#include "shell/item_list.h"

// Rebuilds |menu| as the Edit menu (|is_edit_menu|) or the list's right-click menu for
// |selected| selected rows of |list|.
// In the right-click menu the item that activation performs is the default.
HMENU BuildItemMenu(HMENU menu, int selected, ItemList list, bool is_edit_menu);
