#include <windows.h>
#include <commctrl.h>

#include "shell/main_window.h"
#include "dialogs/program_dialogs.h"
#include "persistence/settings_lock.h"
#include "persistence/settings_storage.h"
#include "shell/splash_screen.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show_command) {
  // Held to the end, so that a command that would save over these settings refuses.
  SettingsLock folder_lock;
  folder_lock.HoldForWindowProgram(SettingsPaths::InFolder({}).Settings);
  ProgramDialogs dialogs;
  int exit_code = 0;
  {
    MainWindow window(dialogs);
    ::InitCommonControls();
    window.FillClassRecord(instance);
    if (window.RegisterWindowClass() == 0) {
      ::MessageBoxA(nullptr, "Unable to register window class.", "Tarvo", MB_ICONERROR);
      return 0;
    }
    MainWindow::CreationData data{command_line != nullptr ? command_line : "", show_command};
    SplashScreen splash;
    splash.Show();
    ::Sleep(SplashScreen::kShowMilliseconds);
    if (window.Create(MainWindow::kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, nullptr, nullptr, instance, &data) == nullptr) {
      window.UnregisterWindowClass();
      return 0;  // no window to wait for
    }
    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
    window.UnregisterWindowClass();
    exit_code = static_cast<int>(message.wParam);
    // Leaving the scope ends the check queue's worker (its running check
    // was aborted by the destroy sequence) and destroys the collections.
  }
  return exit_code;
}
