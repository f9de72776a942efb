#pragma once

#include <windows.h>

#include <string>

#include "documents/item_collections.h"
#include "persistence/options.h"

// What the commands open: the property dialogs, the options dialog, the About box and
// the file choosers. Each one is modal and runs on the user-interface thread with no lock
// held.
class DialogSeams {
 public:
  virtual ~DialogSeams() = default;

  // Edits the copy of a site; true when the user accepted it.
  virtual bool ShowSiteDialog(HWND owner, Site& copy) = 0;
  // Edit the item in place; the caller cannot tell OK from Cancel.
  virtual void ShowOutputFileDialog(HWND owner, OutputFile& file, const ItemCollections::TemplateList& templates) = 0;
  virtual void ShowTemplateDialog(HWND owner, DocumentTemplate& document_template) = 0;
  virtual void ShowOptionsDialog(HWND owner, Options& options) = 0;
  virtual void ShowAboutBox(HWND owner) = 0;
  // A path chosen by the user, or false when the chooser was cancelled.
  virtual bool ChooseImportFile(HWND owner, std::string& path) = 0;
  virtual bool ChooseExportFile(HWND owner, std::string& path) = 0;
  // Ends the dialog that is open now as if cancelled; false when none is open.
  virtual bool CloseOpenDialog() = 0;

 protected:
  DialogSeams() = default;
  DialogSeams(const DialogSeams&) = default;
  DialogSeams& operator=(const DialogSeams&) = default;
};
