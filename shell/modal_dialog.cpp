#include "shell/modal_dialog.h"

#include "resources/resource.h"

namespace {

// The ways a user ends a dialog without OK: its Cancel button, Escape (which sends
// IDCANCEL) and the close box of the system menu.
bool IsCancelRequest(UINT message, WPARAM wparam) {
  if (message == WM_COMMAND) return LOWORD(wparam) == IDC_CANCEL || LOWORD(wparam) == IDCANCEL;
  return message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_CLOSE;
}

}  // namespace

// A failed DialogBoxParamA gives 0 or -1, neither of which is kAccepted.
static_assert(IDOK != 0 && IDOK != -1 && IDCANCEL != IDOK);

bool ModalDialog::Run(HWND owner) { return ShowModal(owner, template_id_, nullptr, nullptr) == kAccepted; }

bool ModalDialog::Cancel() { return Close(kCancelled) != FALSE; }

bool ModalDialog::OnCommand(WORD, WORD) { return false; }

bool ModalDialog::OnMessage(UINT, WPARAM, LPARAM) { return false; }

INT_PTR ModalDialog::DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (IsCancelRequest(message, wparam)) {
    ::EndDialog(hwnd, kCancelled);
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG: return OnInit() ? TRUE : FALSE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_OK) {
        if (OnOK()) ::EndDialog(hwnd, kAccepted);
        return TRUE;
      }
      return OnCommand(LOWORD(wparam), HIWORD(wparam)) ? TRUE : FALSE;
    default: return OnMessage(message, wparam, lparam) ? TRUE : FALSE;
  }
}
