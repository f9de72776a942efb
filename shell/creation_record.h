#pragma once

// Handed to Windows as the creation parameter of a frame window or a dialog: the caller's
// data and the object to bind. It lives on the stack of the call that creates the window
// and is read only by the WM_CREATE or WM_INITDIALOG that call delivers.
struct CreationRecord {
  void* Data;
  void* Object;
};
