#include "shell/frame_window.h"

#include "shell/creation_record.h"

FrameWindow::FrameWindow() : class_{} {}

ATOM FrameWindow::RegisterWindowClass() {
  class_.lpfnWndProc = &FrameWindow::SharedWindowProc;
  return ::RegisterClassA(&class_);
}

void FrameWindow::UnregisterWindowClass() { ::UnregisterClassA(class_.lpszClassName, ::GetModuleHandleA(nullptr)); }

HWND FrameWindow::Create(const char* title, DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
                         HINSTANCE instance, void* data) {
  CreationRecord record{data, this};
  hwnd_ = ::CreateWindowExA(0, class_.lpszClassName, title, style, x, y, width, height, parent, menu, instance,
                            &record);
  return hwnd_;
}

LRESULT FrameWindow::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      hwnd_ = hwnd;
      return OnCreate(reinterpret_cast<void*>(lparam));
    case WM_COMMAND: return OnCommand(HIWORD(wparam), wparam, reinterpret_cast<HWND>(lparam));
    case WM_SIZE: return OnSize(LOWORD(lparam), HIWORD(lparam), wparam);
    case WM_TIMER: return OnTimer(wparam);
    case WM_DESTROY: return OnDestroy();
    case WM_INITMENUPOPUP: return OnInitMenuPopup(reinterpret_cast<HMENU>(wparam), LOWORD(lparam), HIWORD(lparam));
    case WM_SYSCOMMAND: return OnSysCommand(wparam, lparam);
    case WM_NOTIFY: return OnNotify(wparam, reinterpret_cast<NMHDR*>(lparam));
    default: return OnMessage(message, wparam, lparam);
  }
}

namespace {

// Nothing thrown may unwind through user32: a message whose handler threw is left to
// the default procedure, as one the window does not handle.
LRESULT Dispatch(FrameWindow& object, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LPARAM default_lparam) {
  try {
    return object.WindowProc(hwnd, message, wparam, lparam);
  } catch (...) {
    return ::DefWindowProcA(hwnd, message, wparam, default_lparam);
  }
}

}  // namespace

// The slot is pointer-sized: a 64-bit build must not cut the object's address to a LONG.
LRESULT CALLBACK FrameWindow::SharedWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (auto* object = reinterpret_cast<FrameWindow*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA))) {
    const LRESULT result = Dispatch(*object, hwnd, message, wparam, lparam, lparam);
    // The last message of the window: nothing may reach the object after it.
    if (message == WM_NCDESTROY) ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    return result;
  }
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    const auto* record = static_cast<const CreationRecord*>(create->lpCreateParams);
    auto* object = static_cast<FrameWindow*>(record->Object);
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    return Dispatch(*object, hwnd, WM_CREATE, wparam, reinterpret_cast<LPARAM>(record->Data), lparam);
  }
  return ::DefWindowProcA(hwnd, message, wparam, lparam);
}
