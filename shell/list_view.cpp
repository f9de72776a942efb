/*
 * Turns method calls into messages to the list control and binds rows to items. AddItem stores the
 * item's pointer in the row's lParam and marks the cells as callbacks; Sort, ItemAt and FindItemOf
 * rely on that same pointer. Create has to come first, since the other methods send to hwnd_. An
 * item must outlive its row, because the control holds nothing but the address.
 */
#include "shell/list_view.h"

#include "persistence/options.h"

// A stored view mode goes into the style's view bits as it is.
static_assert(Options::kViewLargeIcons == LVS_ICON && Options::kViewDetails == LVS_REPORT &&
              Options::kViewSmallIcons == LVS_SMALLICON && Options::kViewList == LVS_LIST);

namespace {

// Undoes the cast made in AddItem. What goes in must be a ListViewItem pointer, not one to a
// derived class, whose address may differ.
ListViewItem* AsItem(LPARAM parameter) { return reinterpret_cast<ListViewItem*>(parameter); }

// The control passes the lParam values of two rows, not their indices, and as third argument the
// parameter given to SortItems, here the column.
int CALLBACK CompareRows(LPARAM first, LPARAM second, LPARAM column) {
  return AsItem(first)->Compare(AsItem(second), static_cast<std::int32_t>(column));
}

}  // namespace

HWND ListView::Create(DWORD extended_style, DWORD style, int x, int y, int width, int height, HWND parent,
                      int control_id, HINSTANCE instance, void* param) {
  hwnd_ = ::CreateWindowExA(extended_style, kClassName, nullptr, style, x, y, width, height, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id)), instance, param);
  return hwnd_;
}

LONG ListView::SetViewMode(int mode) {
  // Only the LVS_TYPEMASK bits are exchanged. Going from details (1) to list (3) leaves every
  // other style bit, such as LVS_SHAREIMAGELISTS, as it was.
  const LONG style = ::GetWindowLongA(hwnd_, GWL_STYLE);
  ::SetWindowLongA(hwnd_, GWL_STYLE, (style & ~LVS_TYPEMASK) | (mode & LVS_TYPEMASK));
  // The control does not repaint itself after a change of its view bits.
  ::InvalidateRect(hwnd_, nullptr, TRUE);
  return style;
}

void ListView::InsertColumns(std::span<const char* const> titles) {
  int index = 0;
  for (const char* title : titles) InsertColumn(title, index++, column_width_);
}

void ListView::AddItem(ListViewItem* item) {
  const int columns = item->GetColumnCount();
  LVITEMA row{};
  row.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  row.iItem = GetItemCount();
  row.iSubItem = 0;
  row.pszText = LPSTR_TEXTCALLBACKA;
  row.iImage = item->GetImageIndex();
  row.lParam = reinterpret_cast<LPARAM>(item);
  const int index = InsertItem(row);
  if (index == -1) return;
  // The insert made column 0 a callback cell; the others are subitems and are marked one at a
  // time. An item with five columns gets cells 1 to 4 here.
  for (int column = 1; column < columns; ++column) RefreshCell(index, column);
}

void ListView::Sort(int column) { SortItems(&CompareRows, column); }

ListViewItem* ListView::ItemAt(int index) {
  LVITEMA row{};
  row.mask = LVIF_PARAM;
  row.iItem = index;
  if (!GetItem(row)) return nullptr;
  return AsItem(row.lParam);
}

int ListView::InsertColumn(const char* text, int index, int width) {
  LVCOLUMNA column{};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  column.cx = width;
  // The structure also serves for reading, so its text pointer is not const; an insert only reads
  // through it.
  column.pszText = const_cast<char*>(text);
  column.iSubItem = 0;
  return static_cast<int>(::SendMessageA(hwnd_, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column)));
}

BOOL ListView::DeleteColumn(int index) { return static_cast<BOOL>(::SendMessageA(hwnd_, LVM_DELETECOLUMN, index, 0)); }

BOOL ListView::DeleteAllItems() { return static_cast<BOOL>(::SendMessageA(hwnd_, LVM_DELETEALLITEMS, 0, 0)); }

BOOL ListView::DeleteItem(int index) { return static_cast<BOOL>(::SendMessageA(hwnd_, LVM_DELETEITEM, index, 0)); }

int ListView::FindItem(int start, const LVFINDINFOA& find) {
  return static_cast<int>(::SendMessageA(hwnd_, LVM_FINDITEMA, start, reinterpret_cast<LPARAM>(&find)));
}

int ListView::FindItemOf(const ListViewItem* item) {
  LVFINDINFOA find{};
  find.flags = LVFI_PARAM;
  find.lParam = reinterpret_cast<LPARAM>(item);
  // A start of -1 searches from the first row. Any other start row would itself be left out of the
  // search.
  return FindItem(-1, find);
}

BOOL ListView::GetItem(LVITEMA& item) {
  return static_cast<BOOL>(::SendMessageA(hwnd_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

int ListView::GetItemCount() { return static_cast<int>(::SendMessageA(hwnd_, LVM_GETITEMCOUNT, 0, 0)); }

int ListView::GetNextItem(int start, UINT flags) {
  return static_cast<int>(::SendMessageA(hwnd_, LVM_GETNEXTITEM, start, MAKELPARAM(flags & 0xFFFF, 0)));
}

int ListView::GetSelectedCount() { return static_cast<int>(::SendMessageA(hwnd_, LVM_GETSELECTEDCOUNT, 0, 0)); }

int ListView::InsertItem(const LVITEMA& item) {
  return static_cast<int>(::SendMessageA(hwnd_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

HIMAGELIST ListView::SetImageList(HIMAGELIST images, int which) {
  return reinterpret_cast<HIMAGELIST>(
      ::SendMessageA(hwnd_, LVM_SETIMAGELIST, which, reinterpret_cast<LPARAM>(images)));
}

// The row travels in wParam, so the structure needs just the column and the text.
BOOL ListView::SetItemText(int row, int column, const char* text) {
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text);
  return static_cast<BOOL>(::SendMessageA(hwnd_, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item)));
}

// The control calls |compare| before SendMessageA returns, so a lock held by the caller covers
// every comparison.
BOOL ListView::SortItems(PFNLVCOMPARE compare, LPARAM parameter) {
  return static_cast<BOOL>(
      ::SendMessageA(hwnd_, LVM_SORTITEMS, parameter, reinterpret_cast<LPARAM>(compare)));
}
