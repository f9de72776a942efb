#pragma once

#include <windows.h>

#include <string>

// A dialog shown from a resource template, modal or modeless, whose messages reach
// DialogProc. The object outlives its showings: each showing binds it again at
// WM_INITDIALOG, and IsOpen() tells whether a window of it exists now. Nothing DialogProc
// throws escapes into user32: the message counts as not handled.
class Dialog {
 public:
  Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;
  virtual ~Dialog() = default;

  // Nonzero when the message was handled. The base class handles nothing.
  virtual INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  // Returns when the dialog has ended, with the value given to Close or EndDialog. A
  // null |instance| means the program's own module.
  INT_PTR ShowModal(HWND parent, int template_id, HINSTANCE instance, void* data);
  // Creates the dialog and returns; its handle is kept.
  HWND ShowModeless(HWND parent, int template_id, HINSTANCE instance, void* data);
  // Ends the showing in progress with |result|; 0 when none is open.
  BOOL Close(INT_PTR result);

  HWND handle() const { return hwnd_; }
  bool IsOpen() const { return is_open_; }
  bool IsModeless() const { return is_modeless_; }

  static INT_PTR CALLBACK SharedDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  HWND hwnd_ = nullptr;

 private:
  bool is_open_ = false;
  bool is_modeless_ = false;
};

// The whole text of a dialog's control.
void GetDlgItemString(HWND dialog, int control_id, std::string& text);
