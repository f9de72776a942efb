#include "shell/dpi_scale.h"

#include "resources/resource.h"
#include "shell/warning_overlay.h"

namespace {

// Windows 10 1607 and later; Windows 7 has neither, so both are looked up.
using DpiForWindow = UINT(WINAPI*)(HWND);
using DpiForSystem = UINT(WINAPI*)();

void* User32Function(const char* name) {
  HMODULE user32 = ::GetModuleHandleA("user32.dll");
  return user32 != nullptr ? reinterpret_cast<void*>(::GetProcAddress(user32, name)) : nullptr;
}

int ScreenDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : kBaseDpi;
  if (screen != nullptr) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

void ScaleColumns(HWND list, int from_dpi, int to_dpi) {
  HWND header = reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETHEADER, 0, 0));
  const int columns = header != nullptr ? static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  for (int column = 0; column < columns; ++column) {
    const int width = static_cast<int>(::SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0));
    // A width the user dragged keeps its share of the window.
    ::SendMessageA(list, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(::MulDiv(width, to_dpi, from_dpi), 0));
  }
}

}  // namespace

int WindowDpi(HWND window) {
  static const auto for_window = reinterpret_cast<DpiForWindow>(User32Function("GetDpiForWindow"));
  if (for_window != nullptr && window != nullptr) {
    const UINT dpi = for_window(window);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  return ScreenDpi();
}

int ScaleToDpi(int pixels, int dpi) { return ::MulDiv(pixels, dpi, kBaseDpi); }

int SmallIconSize() {
  static const auto for_system = reinterpret_cast<DpiForSystem>(User32Function("GetDpiForSystem"));
  const int dpi = for_system != nullptr ? static_cast<int>(for_system()) : ScreenDpi();
  return ScaleToDpi(16, dpi);
}

int TrayIconResource(int icon, int side) {
  // 16 and 32 are pictures of the icon itself; sizes between take the 24-pixel icon.
  if (side <= 20 || side >= 28 || icon < IDI_IDLE || icon > IDI_PROGRESS_3) return icon;
  return icon - IDI_IDLE + IDI_IDLE_150;
}

PictureSet PicturesForDpi(int dpi) {
  // Halfway between two sets the larger one wins: shrinking blurs less than stretching.
  if (dpi < 120) return {100, IDB_SMALL_ITEMS, IDB_LARGE_ITEMS, IDB_TOOLBAR, 16, 32, 16, 15};
  if (dpi < 168) return {150, IDB_SMALL_ITEMS_150, IDB_LARGE_ITEMS_150, IDB_TOOLBAR_150, 24, 48, 24, 23};
  return {200, IDB_SMALL_ITEMS_200, IDB_LARGE_ITEMS_200, IDB_TOOLBAR_200, 32, 64, 32, 30};
}

DpiScale::~DpiScale() { ReleasePictures(); }

void DpiScale::Apply(int dpi, ListView& list, HWND toolbar, HWND status_bar) {
  if (dpi <= 0) dpi = kBaseDpi;
  const PictureSet set = PicturesForDpi(dpi);
  // The window made its controls with the 100 % pictures.
  if (set.Percent != percent_) UsePictures(set, list.handle(), toolbar);
  if (dpi != dpi_) ScaleColumns(list.handle(), dpi_, dpi);
  list.SetColumnWidth(ScaleToDpi(128, dpi));

  // The room around a button's picture, 7 pixels at 96 DPI, grows with the DPI; the
  // picture itself is the size it was drawn at.
  const PictureSet shown = PicturesForDpi(dpi);
  const int button_width = shown.ButtonWidth + ScaleToDpi(7, dpi);
  const int button_height = shown.ButtonHeight + ScaleToDpi(7, dpi);
  ::SendMessageA(toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(button_width, button_height));
  ::SendMessageA(toolbar, TB_AUTOSIZE, 0, 0);

  int parts[2] = {ScaleToDpi(128, dpi), -1};
  ::SendMessageA(status_bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  dpi_ = dpi;
}

void DpiScale::UsePictures(const PictureSet& set, HWND list, HWND toolbar) {
  const HINSTANCE instance = ::GetModuleHandleA(nullptr);
  HIMAGELIST small_items = ::ImageList_LoadImageA(instance, MAKEINTRESOURCEA(set.SmallItems), set.SmallSide, 0,
                                                  CLR_DEFAULT, IMAGE_BITMAP, LR_DEFAULTCOLOR);
  HIMAGELIST large_items = ::ImageList_LoadImageA(instance, MAKEINTRESOURCEA(set.LargeItems), set.LargeSide, 0,
                                                  CLR_DEFAULT, IMAGE_BITMAP, LR_DEFAULTCOLOR);
  // Light grey is the button face, as in the bitmap the toolbar was made with.
  HIMAGELIST buttons = ::ImageList_LoadImageA(instance, MAKEINTRESOURCEA(set.Toolbar), set.ButtonWidth, 0,
                                              RGB(0xC0, 0xC0, 0xC0), IMAGE_BITMAP, LR_DEFAULTCOLOR);
  if (small_items == nullptr || large_items == nullptr || buttons == nullptr) {
    // The controls keep what they show rather than lose their pictures.
    for (HIMAGELIST made : {small_items, large_items, buttons}) {
      if (made != nullptr) ::ImageList_Destroy(made);
    }
    return;
  }
  // The failing sites' sign, drawn for these pictures' size.
  AddWarningOverlay(small_items);
  AddWarningOverlay(large_items);
  ::SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small_items));
  ::SendMessageA(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large_items));
  ::SendMessageA(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(buttons));
  ::SendMessageA(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(set.ButtonWidth, set.ButtonHeight));
  // Only now that no control shows them any more.
  ReleasePictures();
  small_items_ = small_items;
  large_items_ = large_items;
  toolbar_images_ = buttons;
  percent_ = set.Percent;
  ::InvalidateRect(list, nullptr, TRUE);
  ::InvalidateRect(toolbar, nullptr, TRUE);
}

void DpiScale::ReleasePictures() {
  for (HIMAGELIST* images : {&small_items_, &large_items_, &toolbar_images_}) {
    if (*images != nullptr) ::ImageList_Destroy(*images);
    *images = nullptr;
  }
}
