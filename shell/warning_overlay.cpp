#include "shell/warning_overlay.h"

#include "shell/owned_handles.h"

namespace {

constexpr COLORREF kTransparent = RGB(255, 0, 255);
constexpr COLORREF kSignFill = RGB(255, 204, 0);
constexpr COLORREF kSignEdge = RGB(96, 64, 0);

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  const UniqueGdiObject brush(::CreateSolidBrush(colour));
  const RECT box{left, top, right, bottom};
  ::FillRect(dc, &box, static_cast<HBRUSH>(brush.Get()));
}

// A triangle over the lower left part of a width x height picture, with an exclamation
// mark; everything else is the transparent colour.
void DrawSign(HDC dc, int width, int height) {
  FillBox(dc, 0, 0, width, height, kTransparent);
  const int size = (width * 5 + 7) / 8;  // 10 of 16, 20 of 32
  const int left = 0;
  const int bottom = height - 1;
  const int top = bottom - size + 1;
  const POINT corners[] = {{left + size / 2, top}, {left + size - 1, bottom}, {left, bottom}};
  const UniqueGdiObject pen(::CreatePen(PS_SOLID, 1, kSignEdge));
  const UniqueGdiObject brush(::CreateSolidBrush(kSignFill));
  const HGDIOBJ old_pen = ::SelectObject(dc, pen.Get());
  const HGDIOBJ old_brush = ::SelectObject(dc, brush.Get());
  ::Polygon(dc, corners, 3);
  ::SelectObject(dc, old_brush);
  ::SelectObject(dc, old_pen);
  // The mark: a bar and a dot down the middle, a pixel wide at 16, two at 32.
  const int stroke = size >= 16 ? 2 : 1;
  const int middle = left + size / 2 - stroke / 2;
  FillBox(dc, middle, top + size * 3 / 10, middle + stroke, bottom - size / 4, kSignEdge);
  FillBox(dc, middle, bottom - size / 6 - stroke + 1, middle + stroke, bottom - size / 6 + 1, kSignEdge);
}

}  // namespace

bool AddWarningOverlay(HIMAGELIST images) {
  int width = 0;
  int height = 0;
  if (images == nullptr || !::ImageList_GetIconSize(images, &width, &height) || width <= 0 || height <= 0) return false;
  const UniqueScreenDc screen(::GetDC(nullptr));
  const UniqueMemoryDc dc(::CreateCompatibleDC(screen.Get()));
  const UniqueGdiObject bitmap(::CreateCompatibleBitmap(screen.Get(), width, height));
  if (!dc || !bitmap) return false;
  const HGDIOBJ old = ::SelectObject(dc.Get(), bitmap.Get());
  DrawSign(dc.Get(), width, height);
  ::SelectObject(dc.Get(), old);
  // The list copies the picture: the bitmap may go afterwards.
  const int index = ::ImageList_AddMasked(images, static_cast<HBITMAP>(bitmap.Get()), kTransparent);
  return index >= 0 && ::ImageList_SetOverlayImage(images, index, kWarningOverlay);
}
