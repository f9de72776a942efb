// Text stored in the legacy code page by a build before the UTF-8 manifest: shown and
// used converted, stored byte for byte until the user edits it.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogs/document_template_dialog.h"
#include "dialogs/output_file_dialog.h"
#include "dialogs/site_dialog.h"
#include "persistence/file_option_store.h"
#include "persistence/settings_reader.h"
#include "persistence/settings_writer.h"
#include "resources/resource.h"
#include "shell/main_window.h"
#include "shell/tray_icon.h"
#include "tests/persistence/persistence_fixtures.h"
#include "tests/shell/gui_helpers.h"

using gui_test::DialogDriver;
using persistence_test::Contents;
using persistence_test::Store;
using persistence_test::TestFolder;

namespace {

// "Café" as the test prefix's Windows-1252 stored it, and as UTF-8.
const std::string kLegacyCafe = "Caf\xE9";
const std::string kUtf8Cafe = "Caf\xC3\xA9";

// What the user reads in a control: its text as Windows holds it, in UTF-16.
std::wstring Shown(HWND dialog, int control) {
  // Starts as zeros, so a control that is missing or empty gives an empty string; text beyond 511
  // characters is cut.
  wchar_t text[512] = {};
  ::GetDlgItemTextW(dialog, control, text, 512);
  return text;
}

// A file read by its UTF-16 name, as Explorer names it: no code page in between.
std::string ContentsOf(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A text no document has, so a failed comparison tells a file that is not there from an empty
  // one.
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  // Reads 4096 bytes at most, plenty for these documents; the string is then cut to the count
  // read, which is zero if the read fails.
  std::string bytes(4096, '\0');
  DWORD read = 0;
  ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  ::CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

}  // namespace

TEST(StoredText, TheSiteDialogShowsLegacyTextConvertedAndKeepsItsBytesUnlessEdited) {
  // A lone E9, AB or BB byte is not valid UTF-8, which is how legacy text can be told apart. The
  // headline template is valid already and must not be converted a second time.
  Site site;
  site.Name = kLegacyCafe;
  site.DataUrl = "http://example.test/caf\xE9";
  site.Template = "<b>\xAB%i\xBB</b>";  // « »
  site.HeadlineTemplate = "\xE2\x80\xA2 %1%";  // already UTF-8: •
  std::wstring name, url, page_template, headline_template;
  DialogDriver driver({[&](HWND d) {
    name = Shown(d, IDC_NAME);
    url = Shown(d, IDC_SITE_DATA_URL);
    page_template = Shown(d, IDC_SITE_TEMPLATE);
    headline_template = Shown(d, IDC_SITE_HEADLINE_TEMPLATE);
    ::SetDlgItemTextW(d, IDC_SITE_DATA_URL, L"http://example.test/caf\u00E9/new");  // the one field edited
    DialogDriver::Click(d, IDC_OK);
  }});
  SiteDialog dialog;
  EXPECT_TRUE(dialog.Show(nullptr, site));
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(name, L"Caf\u00E9");
  EXPECT_EQ(url, L"http://example.test/caf\u00E9");
  EXPECT_EQ(page_template, L"<b>\u00AB%i\u00BB</b>");
  EXPECT_EQ(headline_template, L"\u2022 %1%");
  // OK was clicked, yet the fields the user did not touch keep their old bytes; a plain read back
  // of each box would have stored C3 A9 for the é.
  EXPECT_EQ(site.Name, kLegacyCafe);
  EXPECT_EQ(site.Template, "<b>\xAB%i\xBB</b>");
  EXPECT_EQ(site.HeadlineTemplate, "\xE2\x80\xA2 %1%");
  // The edited address is stored whole as UTF-8, its é included, although that letter was there
  // before the edit.
  EXPECT_EQ(site.DataUrl, "http://example.test/caf\xC3\xA9/new");
}

TEST(StoredText, TheOutputFileAndTemplateDialogsKeepUneditedLegacyTextToo) {
  ItemCollections::TemplateList templates;
  templates.push_back(std::make_unique<DocumentTemplate>());
  templates[0]->Name = kLegacyCafe;
  OutputFile file;
  file.Name = kLegacyCafe;
  file.File = "C:\\News\\caf\xE9.html";
  // The output file points at a template that the list owns, so the list must outlive it; the
  // dialog finds the style's name through this pointer.
  file.Style = templates[0].get();
  std::wstring path, style;
  DialogDriver file_driver({[&](HWND d) {
    path = Shown(d, IDC_OUTPUT_FILE_PATH);
    style = Shown(d, IDC_OUTPUT_FILE_STYLE);
    DialogDriver::Click(d, IDC_OK);
  }});
  OutputFileDialog file_dialog;
  file_dialog.Show(nullptr, file, templates);
  EXPECT_TRUE(file_driver.done());
  EXPECT_EQ(path, L"C:\\News\\caf\u00E9.html");
  EXPECT_EQ(style, L"Caf\u00E9");
  EXPECT_EQ(file.Name, kLegacyCafe);
  EXPECT_EQ(file.File, "C:\\News\\caf\xE9.html");

  DocumentTemplate& page = *templates[0];
  // Every section carries its own number between the quotes, so the text read from the box proves
  // which section is shown: section 5 reads «5».
  for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) page.section(i) = "<h1>\xAB" + std::to_string(i) + "\xBB";
  std::wstring heading, closing;
  DialogDriver template_driver({[&](HWND d) {
    heading = Shown(d, IDC_TEMPLATE_TEXT);
    // Changing the section swaps the text in the one edit box, so the dialog must put away what
    // the box held before it shows the next.
    DialogDriver::Choose(d, IDC_TEMPLATE_SECTION, 5);
    closing = Shown(d, IDC_TEMPLATE_TEXT);
    ::SetDlgItemTextW(d, IDC_TEMPLATE_TEXT, L"\u00BBend");
    DialogDriver::Choose(d, IDC_TEMPLATE_SECTION, 0);  // back and forth leaves the heading as it was
    DialogDriver::Click(d, IDC_OK);
  }});
  DocumentTemplateDialog template_dialog;
  template_dialog.Show(nullptr, page);
  EXPECT_TRUE(template_driver.done());
  EXPECT_EQ(heading, L"<h1>\u00AB0\u00BB");
  EXPECT_EQ(closing, L"<h1>\u00AB5\u00BB");
  EXPECT_EQ(page.Name, kLegacyCafe);
  // The literal is split because a hex escape takes in every hex digit after it: "\xAB0" would be
  // read as one escape, not as AB and then a zero. The "e" of "end" below is a hex digit too.
  EXPECT_EQ(page.section(0), "<h1>\xAB" "0\xBB");
  // A section that was never shown must come through the OK unchanged as well.
  EXPECT_EQ(page.section(4), "<h1>\xAB" "4\xBB");
  EXPECT_EQ(page.section(5), "\xC2\xBB" "end");
}

namespace {

// Answers every request for a dialog as if the user had cancelled, so the main window can run in a
// test without a modal loop that waits for someone.
class NoDialogs : public DialogSeams {
 public:
  bool ShowSiteDialog(HWND, Site&) override { return false; }
  void ShowOutputFileDialog(HWND, OutputFile&, const ItemCollections::TemplateList&) override {}
  void ShowTemplateDialog(HWND, DocumentTemplate&) override {}
  void ShowOptionsDialog(HWND, Options&) override {}
  void ShowAboutBox(HWND) override {}
  bool ChooseImportFile(HWND, std::string&) override { return false; }
  bool ChooseExportFile(HWND, std::string&) override { return false; }
  bool CloseOpenDialog() override { return false; }
};

}  // namespace

TEST(StoredText, TheWindowShowsLegacyNamesAndWritesToTheFileALegacyPathNames) {
  TestFolder folder;
  ItemCollections items;
  items.AddSite().Name = kLegacyCafe;
  items.AddSite().Name = "\xE2\x80\xA2 Bullet";
  DocumentTemplate& page = items.AddTemplate();
  // The heading is written once for each site with its name in place of %t, so two sites give two
  // bracketed names in the document.
  page.section(DocumentTemplate::SiteHeading) = "[%t]";
  OutputFile& file = items.AddOutputFile();
  file.File = folder.File("caf\xE9.html");  // a path of the old build's code page
  // Kept to the end of the test: the window loads these bytes, and what it saves on closing must
  // equal them.
  const std::string stored = WriteSettingsFile(items);
  Store(folder.File("tarvo.cfg"), stored);

  NoDialogs dialogs;
  auto window = std::make_unique<MainWindow>(dialogs, SettingsPaths::InFolder(folder.path()),
                                             std::make_unique<FileOptionStore>(folder.File("options.ini")));
  // The class must be registered before Create can make a window of it.
  window->FillClassRecord(::GetModuleHandleA(nullptr));
  window->RegisterWindowClass();
  // SW_HIDE keeps the window off the screen while the test runs.
  MainWindow::CreationData data{"", SW_HIDE};
  ASSERT_NE(window->Create(MainWindow::kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                           ::GetModuleHandleA(nullptr), &data),
            nullptr);
  wchar_t cell[64] = {};
  // Zeroed, so the sub-item is 0 and the first column is read; the same record serves both rows.
  LVITEMW item{};
  item.pszText = cell;
  item.cchTextMax = 64;
  ::SendMessageW(window->list().handle(), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(std::wstring(cell), L"Caf\u00E9");
  ::SendMessageW(window->list().handle(), LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(std::wstring(cell), L"\u2022 Bullet");

  ::SendMessageA(window->handle(), MainWindow::kWriteOutputsMessage, 0, 0);
  ::DestroyWindow(window->handle());
  MSG message;
  // Empties the thread's queue, since messages left behind, a quit message above all, would reach
  // the loops of later tests.
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  // The document went where the old build wrote it: the file named with an é.
  const std::string folder_path = folder.path();
  // Widens byte by byte, which is right only while the folder's path is plain ASCII. The é is
  // added afterwards in UTF-16.
  const std::wstring ascii_folder(folder_path.begin(), folder_path.end());
  // Both names go out with the bytes they were stored in, so one document holds a legacy é and a
  // UTF-8 bullet side by side.
  EXPECT_EQ(ContentsOf(ascii_folder + L"\\caf\u00E9.html"), "[Caf\xE9][\xE2\x80\xA2 Bullet]");
  // Saving at the end kept every stored byte.
  EXPECT_EQ(Contents(folder.File("tarvo.cfg")), stored);
}

TEST(StoredText, TheTrayTipIsCutOnAWholeCharacter) {
  // 62 bytes, then a two-byte character that would end at byte 64.
  const std::string tip = std::string(62, 'x') + "\xC3\xA9" + "more";
  const NOTIFYICONDATAA record = TrayIconRecord(nullptr, 1, nullptr, tip.c_str(), 0);
  EXPECT_EQ(std::string(record.szTip), std::string(62, 'x'));
  // 61 and 2 make 63 bytes, which just fits before the closing null, so here the é must stay.
  const std::string fits = std::string(61, 'x') + "\xC3\xA9" + "more";
  EXPECT_EQ(std::string(TrayIconRecord(nullptr, 1, nullptr, fits.c_str(), 0).szTip), std::string(61, 'x') + "\xC3\xA9");
}
