#pragma once

#include <windows.h>

#include "shell/dialog.h"

// A modal dialog whose object holds what it edits.
//
// How it works: the owner puts the dialog's inputs into the object's members and calls
// Run. WM_INITDIALOG reaches OnInit, which fills the controls from the members. OK (the
// button IDC_OK) reaches OnOK, which reads the controls back into the members; the
// dialog then ends as accepted. Cancel, Escape and the close box end it without OnOK.
// Run is true only after OK: a dialog that could not be shown was never accepted.
class ModalDialog : public Dialog {
 public:
  // Shows the dialog over |owner| and returns when it ends; true when it ended by OK.
  bool Run(HWND owner);
  // Ends the dialog that is open now as Cancel would; false when none is open.
  bool Cancel();

  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) final;

 protected:
  explicit ModalDialog(int template_id) : template_id_(template_id) {}

  // Fills the controls. As WM_INITDIALOG: true lets the dialog give the focus to its first
  // tab stop.
  virtual bool OnInit() = 0;
  // Reads the controls into the members; false keeps the dialog open.
  virtual bool OnOK() = 0;
  // A command of another control; true when handled.
  virtual bool OnCommand(WORD control_id, WORD notify_code);
  // Any other message (a system menu item of its own, a worker's posted message); true
  // when handled.
  virtual bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  static constexpr INT_PTR kAccepted = IDOK;
  static constexpr INT_PTR kCancelled = IDCANCEL;

  int template_id_;
};
