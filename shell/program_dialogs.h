#pragma once

#include "shell/dialog_seams.h"

// The dialogs of the program as they stand: the file choosers. The property dialogs, the
// options dialog and the About box come with their dialog resources; until then their
// commands leave everything as it is.
class ProgramDialogs : public DialogSeams {
 public:
  bool ShowSiteDialog(HWND owner, Site& copy) override;
  void ShowOutputFileDialog(HWND owner, OutputFile& file, const ItemCollections::TemplateList& templates) override;
  void ShowTemplateDialog(HWND owner, DocumentTemplate& document_template) override;
  void ShowOptionsDialog(HWND owner, Options& options) override;
  void ShowAboutBox(HWND owner) override;
  bool ChooseImportFile(HWND owner, std::string& path) override;
  bool ChooseExportFile(HWND owner, std::string& path) override;
  bool CloseOpenDialog() override;
};
