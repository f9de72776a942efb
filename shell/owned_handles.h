#pragma once

#include <windows.h>
#include <commctrl.h>

#include "base/unique_handle.h"

// The user-interface handles a window owns, each destroyed once with its own call.
struct MenuTraits {
  using Handle = HMENU;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle menu) noexcept { ::DestroyMenu(menu); }
};
struct IconTraits {
  using Handle = HICON;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle icon) noexcept { ::DestroyIcon(icon); }
};
struct ImageListTraits {
  using Handle = HIMAGELIST;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle images) noexcept { ::ImageList_Destroy(images); }
};
struct ModuleTraits {
  using Handle = HMODULE;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle module) noexcept { ::FreeLibrary(module); }
};

// The device context of the whole screen, from GetDC(nullptr).
struct ScreenDcTraits {
  using Handle = HDC;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle dc) noexcept { ::ReleaseDC(nullptr, dc); }
};

using UniqueMenu = UniqueHandle<MenuTraits>;
using UniqueIcon = UniqueHandle<IconTraits>;
using UniqueImageList = UniqueHandle<ImageListTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;
using UniqueScreenDc = UniqueHandle<ScreenDcTraits>;
