#include "dialogs/program_dialogs.h"

#include "dialogs/file_choosers.h"

bool ProgramDialogs::ShowSiteDialog(HWND owner, Site& copy) { return site_.Show(owner, copy); }
void ProgramDialogs::ShowOutputFileDialog(HWND owner, OutputFile& file,
                                          const ItemCollections::TemplateList& templates) {
  output_file_.Show(owner, file, templates);
}
void ProgramDialogs::ShowTemplateDialog(HWND owner, DocumentTemplate& document_template) {
  template_.Show(owner, document_template);
}
void ProgramDialogs::ShowOptionsDialog(HWND owner, Options& options) { options_.Show(owner, options); }
void ProgramDialogs::ShowAboutBox(HWND owner) { about_.Show(owner); }
bool ProgramDialogs::ChooseImportFile(HWND owner, std::string& path) { return ::ChooseImportFile(owner, path); }
bool ProgramDialogs::ChooseExportFile(HWND owner, std::string& path) { return ::ChooseExportFile(owner, path); }

bool ProgramDialogs::CloseOpenDialog() {
  // Ended as Cancel would end each one, so that nothing is stored; a tool of the site
  // dialog first, since it stands over that dialog.
  if (site_.CancelTool()) return true;
  ModalDialog* dialogs[] = {&site_, &output_file_, &template_, &options_, &about_};
  for (ModalDialog* dialog : dialogs) {
    if (dialog->Cancel()) return true;
  }
  return false;
}
