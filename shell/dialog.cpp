/*
 * Shows dialogs from resource templates and routes their messages to a C++ object. Both Show
 * methods pass a CreationRecord as the creation parameter; SharedDialogProc takes the object from
 * it at WM_INITDIALOG and keeps it in GWLP_USERDATA, where later messages find it. Messages that
 * come earlier, such as WM_SETFONT, get 0. The object must live until WM_NCDESTROY has emptied the
 * slot.
 */
#include "shell/dialog.h"

#include <vector>

#include "shell/creation_record.h"

INT_PTR Dialog::DialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

INT_PTR Dialog::ShowModal(HWND parent, int template_id, HINSTANCE instance, void* data) {
  is_modeless_ = false;
  CreationRecord record{data, this};
  if (instance == nullptr) instance = ::GetModuleHandleA(nullptr);
  const INT_PTR result = ::DialogBoxParamA(instance, MAKEINTRESOURCEA(template_id), parent, &Dialog::SharedDialogProc,
                                           reinterpret_cast<LPARAM>(&record));
  is_open_ = false;
  return result;
}

HWND Dialog::ShowModeless(HWND parent, int template_id, HINSTANCE instance, void* data) {
  is_modeless_ = true;
  CreationRecord record{data, this};
  if (instance == nullptr) instance = ::GetModuleHandleA(nullptr);
  hwnd_ = ::CreateDialogParamA(instance, MAKEINTRESOURCEA(template_id), parent, &Dialog::SharedDialogProc,
                               reinterpret_cast<LPARAM>(&record));
  return hwnd_;
}

BOOL Dialog::Close(INT_PTR result) {
  // hwnd_ keeps its old value after the window is gone, so is_open_ is what stops a stale handle
  // from being used.
  if (!is_open_ || hwnd_ == nullptr) return 0;
  // EndDialog would only hide a modeless dialog; on this path |result| is dropped.
  if (is_modeless_) return ::DestroyWindow(hwnd_);
  return ::EndDialog(hwnd_, result);
}

namespace {

// Nothing thrown may unwind through user32: a message whose handler threw is one the
// dialog did not handle.
INT_PTR Dispatch(Dialog& object, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    return object.DialogProc(hwnd, message, wparam, lparam);
  } catch (...) {
    return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK Dialog::SharedDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (auto* object = reinterpret_cast<Dialog*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA))) {
    const INT_PTR result = Dispatch(*object, hwnd, message, wparam, lparam);
    // The window is gone: a later Close must do nothing, and no message may follow.
    if (message == WM_NCDESTROY) {
      object->is_open_ = false;
      ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    }
    return result;
  }
  if (message == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const CreationRecord*>(lparam);
    auto* object = static_cast<Dialog*>(record->Object);
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    object->hwnd_ = hwnd;
    object->is_open_ = true;
    // DialogProc gets the caller's data as its lparam, not the record. If it throws here, the
    // dialog still opens.
    return Dispatch(*object, hwnd, WM_INITDIALOG, wparam, reinterpret_cast<LPARAM>(record->Data));
  }
  return 0;
}

void GetDlgItemString(HWND dialog, int control_id, std::string& text) {
  HWND control = ::GetDlgItem(dialog, control_id);
  const int length = ::GetWindowTextLengthA(control);
  // One char more for the terminator: a length of 5 gives 6, an empty control 1.
  std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
  const int got = ::GetWindowTextA(control, buffer.data(), static_cast<int>(buffer.size()));
  // The reported length may exceed the real one, so the count actually copied decides.
  text.assign(buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
}
