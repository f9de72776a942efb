// The manifest that tarvo.exe and this test program embed, and what it changes for them.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ManifestOf(HMODULE module) {
  HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
  if (found == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(module, found);
  const auto* bytes = static_cast<const char*>(::LockResource(loaded));
  return bytes != nullptr ? std::string(bytes, ::SizeofResource(module, found)) : std::string();
}

std::string ProgramPath() {
  std::string path = TARVO_PROGRAM;
  if (!path.empty() && path[0] == '/') {
    path = "Z:" + path;
    for (char& c : path) c = c == '/' ? '\\' : c;
  }
  return path;
}

}  // namespace

TEST(Manifest, TheProgramCarriesTheManifestOfTheTestsWithEverySetting) {
  HMODULE program = ::LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(program, nullptr);
  const std::string manifest = ManifestOf(program);
  ::FreeLibrary(program);
  EXPECT_EQ(manifest, ManifestOf(::GetModuleHandleA(nullptr)));
  for (const char* setting : {
           R"(<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>)",
           R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
           R"(>PerMonitorV2, system</dpiAwareness>)",
           R"(>true/pm</dpiAware>)",
           R"(>true</longPathAware>)",
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
       }) {
    EXPECT_NE(manifest.find(setting), std::string::npos) << setting;
  }
}

TEST(Manifest, TheTestsRunWithUtf8AndTheVersion6Controls) {
  EXPECT_EQ(::GetACP(), 65001u);
  // Windows and Wine load version 6 from its side-by-side assembly only for a manifest
  // that asks for it; the DLL in the system folder is version 5.
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(::GetModuleHandleA("comctl32.dll"), path, MAX_PATH);
  std::string folder = path;
  for (char& c : folder) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
  EXPECT_NE(folder.find("\\winsxs\\"), std::string::npos) << path;
  EXPECT_NE(folder.find("common-controls_6595b64144ccf1df_6."), std::string::npos) << path;
  // Version 6 brings the themed buttons, edits and lists of the dialogs.
  HWND button = ::CreateWindowExA(0, "Button", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_NE(reinterpret_cast<HMODULE>(::GetClassLongPtrA(button, GCLP_HMODULE)), ::GetModuleHandleA("user32.dll"));
  ::DestroyWindow(button);
}
