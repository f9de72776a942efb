/*
 * Makes a native window through the ANSI call and replaces the stored handle with the result, null
 * included.
 */
#include "shell/window.h"

HWND Window::CreateEx(const char* class_name, const char* title, DWORD style, int x, int y, int width, int height,
                      HWND parent, HMENU menu_or_id, HINSTANCE instance, void* param) {
  hwnd_ = ::CreateWindowExA(0, class_name, title, style, x, y, width, height, parent, menu_or_id, instance, param);
  return hwnd_;
}
