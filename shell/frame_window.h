#pragma once

#include <windows.h>

#include "shell/window.h"

// A top-level window of the program's own class, whose messages reach virtual handlers
// with their arguments unpacked.
//
// How the binding works: one window procedure serves every FrameWindow. It finds the
// object in the window's GWLP_USERDATA slot; until WM_CREATE there is none, and messages
// go to DefWindowProcA. WM_CREATE carries the CreationRecord that Create built: its
// object is stored in the slot and the message reaches OnCreate with the caller's data.
// Nothing a handler throws escapes into user32: the shared procedure catches it and
// gives the message to DefWindowProcA, as one the window does not handle.
class FrameWindow : public Window {
 public:
  FrameWindow();

  // The record of this object's window class, filled in by its owner before registration.
  WNDCLASSA& ClassRecord() { return class_; }
  // Registers the class with the shared window procedure; 0 on failure.
  ATOM RegisterWindowClass();
  void UnregisterWindowClass();

  // CreateWindowExA of this object's class; OnCreate receives |data|.
  virtual HWND Create(const char* title, DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
                      HINSTANCE instance, void* data);
  virtual LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  virtual LRESULT OnCommand(WORD notify_code, WPARAM wparam, HWND control) = 0;
  virtual LRESULT OnCreate(void* data) = 0;
  virtual LRESULT OnSize(int width, int height, WPARAM size_type) = 0;
  virtual LRESULT OnTimer(WPARAM timer_id) = 0;
  virtual LRESULT OnDestroy() = 0;
  virtual LRESULT OnInitMenuPopup(HMENU menu, int index, BOOL is_system_menu) = 0;
  virtual LRESULT OnSysCommand(WPARAM command, LPARAM lparam) = 0;
  virtual LRESULT OnNotify(WPARAM control_id, NMHDR* header) = 0;
  virtual LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam) = 0;

  static LRESULT CALLBACK SharedWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  WNDCLASSA class_;
};
