/*
 * Opens the system's open and save choosers from one shared record; |path| changes only when a
 * file was chosen.
 */
#include "dialogs/file_choosers.h"

#include <commdlg.h>

namespace {

// Pairs of label and pattern; the literal's own terminator adds the second null that ends the
// list.
constexpr char kFilter[] = "Tarvo File (*.tvo)\0*.tvo\0All Files (*.*)\0*.*\0";

// The first version of the record: its size comes from the SDK, which differs between
// 32-bit and 64-bit builds.
struct Chooser {
  OPENFILENAMEA record{};
  char file[MAX_PATH] = {};

  explicit Chooser(HWND owner) {
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    record.hwndOwner = owner;
    record.hInstance = ::GetModuleHandleA(nullptr);
    record.lpstrFilter = kFilter;
    record.nFilterIndex = 0;
    // The record points into this same object, so a copied Chooser would still write to the
    // original's buffer.
    record.lpstrFile = file;
    record.nMaxFile = MAX_PATH;
    record.Flags = OFN_CREATEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    record.lpstrDefExt = "tvo";
  }
};

}  // namespace

bool ChooseImportFile(HWND owner, std::string& path) {
  Chooser chooser(owner);
  if (!::GetOpenFileNameA(&chooser.record)) return false;
  path = chooser.file;
  return true;
}

bool ChooseExportFile(HWND owner, std::string& path) {
  Chooser chooser(owner);
  if (!::GetSaveFileNameA(&chooser.record)) return false;
  path = chooser.file;
  return true;
}
