#pragma once

#include <windows.h>

// A window handle and the object that stands for it; child controls are made through it.
class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window() = default;

  // CreateWindowExA with extended style 0; the handle (null on failure) is kept.
  virtual HWND CreateEx(const char* class_name, const char* title, DWORD style, int x, int y, int width, int height,
                        HWND parent, HMENU menu_or_id, HINSTANCE instance, void* param);

  HWND handle() const { return hwnd_; }
  void set_handle(HWND hwnd) { hwnd_ = hwnd; }

 protected:
  HWND hwnd_ = nullptr;
};
