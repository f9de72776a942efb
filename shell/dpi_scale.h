#pragma once

#include <windows.h>
#include <commctrl.h>

#include "shell/list_view.h"

// Every size the window gives in pixels is a size at 96 DPI; these scale it to the DPI
// of the window, and pick the pictures drawn for that DPI (100, 150 or 200 %).
constexpr int kBaseDpi = 96;

// The DPI of |window|: its monitor's where the system has per-monitor DPI, else the
// screen's.
int WindowDpi(HWND window);
// |pixels| at 96 DPI at |dpi|, rounded to the nearest pixel.
int ScaleToDpi(int pixels, int dpi);
// The side of a small icon (the tray's, the window's own) for the system's DPI.
int SmallIconSize();
// The resource of tray icon |icon| (102 to 107) drawn for |side| pixels.
int TrayIconResource(int icon, int side);

// The bitmaps drawn for one scale and the sizes of their images.
struct PictureSet {
  int Percent = 100;
  int SmallItems = 0, LargeItems = 0, Toolbar = 0;  // bitmap resources
  int SmallSide = 16, LargeSide = 32;                // item images are square
  int ButtonWidth = 16, ButtonHeight = 15;           // one toolbar image
};
// The set nearest to |dpi|; 96 DPI gives the 100 % set.
PictureSet PicturesForDpi(int dpi);

// Keeps the main window's list, toolbar and status bar at one DPI: the item and toolbar
// pictures drawn for it, the column widths, the status bar part and the toolbar's
// buttons. The window builds its controls at 96 DPI and calls Apply once they exist and
// again on WM_DPICHANGED. The image lists made here are owned here: the list shares its
// image lists and the toolbar does not own one it is given.
class DpiScale {
 public:
  DpiScale() = default;
  DpiScale(const DpiScale&) = delete;
  DpiScale& operator=(const DpiScale&) = delete;
  ~DpiScale();

  void Apply(int dpi, ListView& list, HWND toolbar, HWND status_bar);
  int dpi() const { return dpi_; }

 private:
  void UsePictures(const PictureSet& set, HWND list, HWND toolbar);
  void ReleasePictures();

  int dpi_ = kBaseDpi;
  int percent_ = 100;  // the pictures the controls show now
  HIMAGELIST small_items_ = nullptr;
  HIMAGELIST large_items_ = nullptr;
  HIMAGELIST toolbar_images_ = nullptr;
};
