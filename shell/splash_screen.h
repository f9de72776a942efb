#pragma once

#include "shell/dialog.h"
#include "shell/timer.h"

// The picture shown while the program starts: topmost in the middle of the screen, gone
// on its own 3 s after it appeared.
class SplashScreen : public Dialog {
 public:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 240;
  static constexpr int kShowMilliseconds = 3000;

  // Creates the modeless splash without an owner and paints it at once: the start-up
  // then waits without handling messages.
  void Show();
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  Timer timer_;
};
