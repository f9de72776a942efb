/*
 * Opens the contents, index or search pane of a help file through HtmlHelpA, which is looked up in
 * hhctrl.ocx at the first call instead of being linked. The Show methods run Initialize first;
 * Uninitialize ends that session. When the lookup finds no function, Call returns null and no help
 * opens.
 */
#include "shell/help_file.h"

#include <htmlhelp.h>

HelpFile::HtmlHelpFunction HelpFile::Function() {
  if (!load_tried_) {
    // Set before the load, so a failed load is not tried again.
    load_tried_ = true;
    library_.Reset(::LoadLibraryA("hhctrl.ocx"));
    if (library_) {
      function_ =
          reinterpret_cast<HtmlHelpFunction>(reinterpret_cast<void*>(::GetProcAddress(library_.Get(), "HtmlHelpA")));
    }
  }
  return function_;
}

HWND HelpFile::Call(const char* file, UINT command, DWORD_PTR data) {
  HtmlHelpFunction function = Function();
  return function != nullptr ? function(owner_, file, command, data) : nullptr;
}

void HelpFile::Initialize() {
  if (initialized_) return;
  Call(nullptr, HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&cookie_));
  initialized_ = true;
}

void HelpFile::Uninitialize() {
  if (!initialized_) return;
  // The cookie that HH_INITIALIZE wrote through its pointer goes back by value.
  Call(nullptr, HH_UNINITIALIZE, cookie_);
  initialized_ = false;
}

void HelpFile::ShowContents() {
  Initialize();
  Call(path_.c_str(), HH_DISPLAY_TOC, 0);
}

void HelpFile::ShowIndex() {
  Initialize();
  Call(path_.c_str(), HH_DISPLAY_INDEX, 0);
}

void HelpFile::ShowSearch() {
  Initialize();
  // The header's record follows the text mode of the build, which is 8-bit here.
  static_assert(sizeof(*HH_FTS_QUERY{}.pszSearchQuery) == 1);
  HH_FTS_QUERY query{};
  query.cbStruct = sizeof query;  // 40 in a 64-bit build
  query.fUniCodeStrings = FALSE;
  query.pszSearchQuery = "";
  query.iProximity = HH_FTS_DEFAULT_PROXIMITY;
  query.fStemmedSearch = TRUE;
  query.fTitleOnly = FALSE;
  // Opens the search pane without running a search.
  query.fExecute = FALSE;
  query.pszWindow = nullptr;
  Call(path_.c_str(), HH_DISPLAY_SEARCH, reinterpret_cast<DWORD_PTR>(&query));
}
