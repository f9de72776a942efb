/*
 * Forwards the two file choices to free functions; the other overrides return at once, with false
 * where a result is due.
 */
#include "shell/program_dialogs.h"

#include "shell/file_choosers.h"

bool ProgramDialogs::ShowSiteDialog(HWND, Site&) { return false; }
void ProgramDialogs::ShowOutputFileDialog(HWND, OutputFile&, const ItemCollections::TemplateList&) {}
void ProgramDialogs::ShowTemplateDialog(HWND, DocumentTemplate&) {}
void ProgramDialogs::ShowOptionsDialog(HWND, Options&) {}
void ProgramDialogs::ShowAboutBox(HWND) {}
// The leading :: picks the free function; without it the member would call itself endlessly.
bool ProgramDialogs::ChooseImportFile(HWND owner, std::string& path) { return ::ChooseImportFile(owner, path); }
bool ProgramDialogs::ChooseExportFile(HWND owner, std::string& path) { return ::ChooseExportFile(owner, path); }
bool ProgramDialogs::CloseOpenDialog() { return false; }
