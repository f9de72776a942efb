/*
 * Prints the layout and contents of another process's main window as lines of text: list column
 * widths, rows, the status bar's first part, the toolbar's button size and the common controls
 * library it has loaded. Plain numbers come back as message results. Row texts and status bar
 * parts are answered through a pointer, which must be valid in the other process, so they pass
 * through a RemoteBlock there and are copied back.
 */
#include "window_probe.h"

#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kListId = 1000;
constexpr int kToolbarId = 110;
constexpr int kStatusBarId = 1010;

std::string Utf8(const wchar_t* text) {
  // The length includes the terminator, so 1 means an empty text and 0 a failed conversion.
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(length - 1));
  return utf8;
}

// A block of the program's memory, for the messages whose answers go through a pointer.
class RemoteBlock {
 public:
  RemoteBlock(HANDLE process, SIZE_T size)
      : process_(process), address_(::VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
  ~RemoteBlock() {
    if (address_ != nullptr) ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
  }
  // A copy would release the same address a second time.
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;

  // An address in the other process, to be passed on but never dereferenced here; null when the
  // allocation failed.
  char* address() const { return static_cast<char*>(address_); }
  bool Write(const void* from, SIZE_T size, SIZE_T offset = 0) const {
    return ::WriteProcessMemory(process_, address() + offset, from, size, nullptr) != 0;
  }
  bool Read(void* to, SIZE_T size, SIZE_T offset = 0) const {
    return ::ReadProcessMemory(process_, address() + offset, to, size, nullptr) != 0;
  }

 private:
  HANDLE process_;
  void* address_;
};

void PrintCommonControls(HANDLE process) {
  HMODULE modules[512];
  DWORD needed = 0;
  if (!::EnumProcessModules(process, modules, sizeof modules, &needed)) return;
  // The needed size counts bytes and can exceed the array, hence the second bound.
  for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 512; ++i) {
    wchar_t path[MAX_PATH] = {};
    if (::GetModuleFileNameExW(process, modules[i], path, MAX_PATH) == 0) continue;
    std::wstring lower = path;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(::towlower(c));
    // Compares only the end of the path, and goes on after a match because a process can load two
    // versions side by side.
    if (lower.size() >= 12 && lower.compare(lower.size() - 12, 12, L"comctl32.dll") == 0) {
      std::printf("comctl %s\n", Utf8(path).c_str());
    }
  }
}

}  // namespace

bool PrintWindowProbe(HWND window) {
  DWORD id = 0;
  ::GetWindowThreadProcessId(window, &id);
  HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                                     PROCESS_QUERY_INFORMATION, FALSE, id);
  if (process == nullptr) return false;

  HWND list = ::GetDlgItem(window, kListId);
  HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  std::printf("columns");
  for (int i = 0; i < columns; ++i)
    std::printf(" %d", static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0)));
  std::printf("\n");

  constexpr int kTextLength = 256;
  // The item lies at the start of the block and its text buffer right behind it.
  RemoteBlock block(process, sizeof(LVITEMW) + kTextLength * sizeof(wchar_t));
  if (block.address() != nullptr) {
    const int rows = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
      LVITEMW item{};
      item.iSubItem = 0;
      item.pszText = reinterpret_cast<wchar_t*>(block.address() + sizeof(LVITEMW));
      item.cchTextMax = kTextLength;
      // Zeroed, and read one character short, so the text is terminated whatever comes back.
      wchar_t text[kTextLength] = {};
      if (block.Write(&item, sizeof item) &&
          ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(block.address())) >= 0 &&
          block.Read(text, sizeof text - sizeof(wchar_t), sizeof(LVITEMW))) {
        std::printf("row %d %s\n", row, Utf8(text).c_str());
      }
    }
    // The parts overwrite the block, which the rows no longer need. The message returns the bar's
    // number of parts, so a line is printed only for a bar of two.
    int parts[2] = {};
    if (::SendMessageW(::GetDlgItem(window, kStatusBarId), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(block.address())) ==
            2 &&
        block.Read(parts, sizeof parts)) {
      std::printf("part %d\n", parts[0]);
    }
  }
  const LRESULT button = ::SendMessageW(::GetDlgItem(window, kToolbarId), TB_GETBUTTONSIZE, 0, 0);
  std::printf("button %d %d\n", LOWORD(button), HIWORD(button));
  PrintCommonControls(process);
  std::fflush(stdout);
  ::CloseHandle(process);
  return true;
}
