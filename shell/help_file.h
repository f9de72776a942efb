#pragma once

#include <windows.h>

#include <string>

#include "shell/owned_handles.h"

// The program's HTML Help file, shown through the HTML Help control, which is loaded on
// first use (hhctrl.ocx). Where it cannot be loaded every operation does nothing.
class HelpFile {
 public:
  HelpFile() = default;
  HelpFile(const HelpFile&) = delete;
  HelpFile& operator=(const HelpFile&) = delete;

  void SetPath(const std::string& path) { path_ = path; }
  void SetOwner(HWND owner) { owner_ = owner; }
  const std::string& path() const { return path_; }
  bool initialized() const { return initialized_; }

  void Initialize();
  void Uninitialize();
  void ShowContents();
  void ShowIndex();
  void ShowSearch();

 private:
  using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
  HtmlHelpFunction Function();
  HWND Call(const char* file, UINT command, DWORD_PTR data);

  std::string path_;
  bool initialized_ = false;
  HWND owner_ = nullptr;
  DWORD_PTR cookie_ = 0;
  UniqueModule library_;
  HtmlHelpFunction function_ = nullptr;
  bool load_tried_ = false;
};
