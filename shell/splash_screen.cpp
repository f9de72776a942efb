/*
 * Opens a modeless dialog that sizes and centres itself on WM_INITDIALOG and starts its timer
 * there; the first tick, or an earlier close request, stops the timer and closes the window.
 */
#include "shell/splash_screen.h"

#include "resources/resource.h"
#include "shell/owned_handles.h"

void SplashScreen::Show() {
  if (ShowModeless(nullptr, IDD_SPLASH, nullptr, nullptr) != nullptr) ::UpdateWindow(handle());
}

INT_PTR SplashScreen::DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowTextA(hwnd, "Tarvo Brindlewick");
      const UniqueScreenDc screen(::GetDC(nullptr));
      // On a 1920 x 1080 screen the window's corner lands at 760, 420.
      const int width = ::GetDeviceCaps(screen.Get(), HORZRES);
      const int height = ::GetDeviceCaps(screen.Get(), VERTRES);
      ::SetWindowPos(hwnd, HWND_TOPMOST, width / 2 - kWidth / 2, height / 2 - kHeight / 2, kWidth, kHeight, 0);
      timer_.Attach(hwnd, 1);
      timer_.Set(true, kShowMilliseconds);
      return FALSE;
    }
    case WM_TIMER:
      if (wparam == 1) {
        timer_.Set(false, 0);
        Close(0);
      }
      return TRUE;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of wparam itself, so they are masked off before comparing.
      if ((wparam & 0xFFF0) == SC_CLOSE) {
        timer_.Set(false, 0);
        Close(0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}
