#pragma once

#include <windows.h>

#include "resources/resource.h"

// The ways a user ends a dialog without OK: its Cancel button, Escape (which sends
// IDCANCEL) and the close box of the system menu.
inline bool IsCancelRequest(UINT message, WPARAM wparam) {
  if (message == WM_COMMAND) return LOWORD(wparam) == IDC_CANCEL || LOWORD(wparam) == IDCANCEL;
  return message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_CLOSE;
}
