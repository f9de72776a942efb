#pragma once

#include "dialogs/about_dialog.h"
#include "dialogs/document_template_dialog.h"
#include "dialogs/options_dialog.h"
#include "dialogs/output_file_dialog.h"
#include "dialogs/site_dialog.h"
#include "shell/dialog_seams.h"

// The dialogs of the program. Each dialog object lives as long as this one and is shown
// again for every command that opens it.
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

 private:
  SiteDialog site_;
  OutputFileDialog output_file_;
  DocumentTemplateDialog template_;
  OptionsDialog options_;
  AboutDialog about_;
};
