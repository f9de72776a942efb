#pragma once

#include <windows.h>

#include <string>

#include "dialogs/examples_dialog.h"
#include "dialogs/page_download_dialog.h"
#include "dialogs/template_result_dialog.h"

// The two items the site dialog adds to its system menu, on the page of its Data URL box:
// "Find Template from Example..." writes the three templates from one or two headlines
// and, when the user takes them, fills the template boxes; "Test Templates..." shows the
// headlines the boxes give now, and how the page template walked the page when they give
// none. Both download in a dialog that can be cancelled.
class SiteTemplateTools {
 public:
  // Adds the two items to |dialog|'s system menu.
  static void AddToSystemMenu(HWND dialog);

  void FindFromExample(HWND dialog);
  void TestTemplates(HWND dialog);

  // Ends whichever of its dialogs is open as Cancel would; false when none is.
  bool CancelOpen();
  // The charset the site reads its page in (its --charset); empty: as the page declares.
  void SetCharset(const std::string& charset) { charset_ = charset; }

 private:
  // The page of the Data URL box, or false after saying why (or when cancelled).
  bool Download(HWND dialog, const std::string& caption, PageDownloadDialog::Result& page);

  ExamplesDialog examples_;
  PageDownloadDialog download_;
  TemplateResultDialog result_;
  std::string charset_;
};
