#pragma once

#include <windows.h>
#include <commctrl.h>

#include <span>

#include "engine/list_view_item.h"
#include "shell/window.h"

// The list control that fills the main window. It stores no texts: every row is bound to
// a ListViewItem, which the control asks for a cell's text whenever it draws it. The row's
// parameter is the item's ListViewItem part and does not own it.
class ListView : public Window {
 public:
  static constexpr const char* kClassName = "SysListView32";

  HWND Create(DWORD extended_style, DWORD style, int x, int y, int width, int height, HWND parent, int control_id,
              HINSTANCE instance, void* param);
  // Puts a stored view mode (Options::ViewMode, which is the style's view bits) in the
  // view bits of the style and returns the style it had.
  LONG SetViewMode(int mode);

  // Each of |titles| becomes a column, in order, of the width SetColumnWidth gave (128
  // pixels at 96 DPI).
  void InsertColumns(std::span<const char* const> titles);
  void SetColumnWidth(int width) { column_width_ = width; }
  // Appends a row bound to |item|, its cells asked of the item.
  void AddItem(ListViewItem* item);
  // Appends rows bound to |items| as AddItem does, with room made first and no repaint
  // until the last: a row at a time, the control would spend its time on each one.
  template <typename Items>
  void AddItems(const Items& items) {
    ::SendMessageA(hwnd_, LVM_SETITEMCOUNT, static_cast<WPARAM>(GetItemCount() + static_cast<int>(items.size())), 0);
    ::SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0);
    for (const auto& item : items) AddItem(&*item);
    ::SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
  }
  // Orders the rows by |column| as the items' Compare says; always the same direction.
  void Sort(int column);
  // The item bound to row |index|, or null when there is no such row.
  ListViewItem* ItemAt(int index);

  int InsertColumn(const char* text, int index, int width);
  BOOL DeleteColumn(int index);
  BOOL DeleteAllItems();
  BOOL DeleteItem(int index);
  int FindItem(int start, const LVFINDINFOA& find);
  // The row bound to |item|, or -1.
  int FindItemOf(const ListViewItem* item);
  BOOL GetItem(LVITEMA& item);
  int GetItemCount();
  int GetNextItem(int start, UINT flags);
  int GetSelectedCount();
  int InsertItem(const LVITEMA& item);
  HIMAGELIST SetImageList(HIMAGELIST images, int which);
  BOOL SetItemText(int row, int column, const char* text);
  // Marks a cell for asking its item again.
  BOOL RefreshCell(int row, int column) { return SetItemText(row, column, LPSTR_TEXTCALLBACKA); }
  BOOL SortItems(PFNLVCOMPARE compare, LPARAM parameter);

 private:
  int column_width_ = 128;
};
