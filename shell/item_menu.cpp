/*
 * Fills a menu in place with the commands that fit the list, the number of selected rows and the
 * place where the menu appears. Old entries are deleted first, so one handle can be rebuilt for
 * each showing.
 */
#include "shell/item_menu.h"

#include "resources/resource.h"

namespace {

void Append(HMENU menu, UINT command, const char* text) { ::AppendMenuA(menu, MF_STRING, command, text); }
void Separator(HMENU menu) { ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr); }

void AppendCheckAndAbort(HMENU menu) {
  Append(menu, ID_EDIT_CHECK_ALL, "Check A&ll Sites");
  Append(menu, ID_EDIT_ABORT, "&Abort");
}

}  // namespace

HMENU BuildItemMenu(HMENU menu, int selected, ItemList list, bool is_edit_menu) {
  while (::GetMenuItemCount(menu) > 0) ::DeleteMenu(menu, 0, MF_BYPOSITION);
  if (selected == 0) {
    Append(menu, ID_EDIT_NEW, "&New");
  } else {
    Append(menu, ID_EDIT_REMOVE, "&Remove...");
    Append(menu, ID_FILE_EXPORT, "Ex&port...");
  }
  const bool rows_with_action = list != ItemList::Templates && selected != 0;
  // A right-click with nothing selected stops after New, with no separator under it.
  if (is_edit_menu || rows_with_action) {
    Separator(menu);
    if (rows_with_action) Append(menu, ID_EDIT_GET, list == ItemList::Sites ? "&Get" : "&Make");
    if (list == ItemList::Sites && selected != 0) {
      if (is_edit_menu) {
        AppendCheckAndAbort(menu);
      } else {
        Append(menu, ID_EDIT_VIEW, "V&iew...");
        ::SetMenuDefaultItem(menu, ID_EDIT_GET, FALSE);
      }
    } else if (list == ItemList::OutputFiles && selected != 0) {
      Append(menu, ID_EDIT_VIEW, "V&iew...");
      if (is_edit_menu) {
        AppendCheckAndAbort(menu);
      } else {
        ::SetMenuDefaultItem(menu, ID_EDIT_VIEW, FALSE);
      }
    } else if (is_edit_menu) {
      AppendCheckAndAbort(menu);
    }
  }
  // Properties needs exactly one row. Two output files selected in the right-click menu give
  // Remove, Export, a separator, Make and View, with View as the default.
  if (selected == 1) {
    Separator(menu);
    Append(menu, ID_EDIT_PROPERTIES, "&Properties...");
  }
  return menu;
}
