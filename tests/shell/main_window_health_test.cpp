// How the window program shows the sites' health: the warning overlay on a failing
// site's row, the row's info tip, and the balloons of the tray with their clicks.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/site_health_text.h"
#include "persistence/file_option_store.h"
#include "persistence/settings_writer.h"
#include "resources/resource.h"
#include "shell/main_window.h"
#include "shell/warning_overlay.h"
#include "tests/persistence/persistence_fixtures.h"
#include "tests/shell/gui_helpers.h"
#include "tests/support/refusing_address.h"
#include "tests/support/scripted_http_server.h"

using namespace gui_test;
using persistence_test::Store;
using persistence_test::TestFolder;

namespace {

// Answers every dialog at once without showing anything, so that a command can never block a test.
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

HealthEntry Failed(std::int64_t when, const char* reason) { return {when, CheckOutcome::Failed, reason, 0, 0}; }

// The order of calls is AddSite, SaveStarting, a stored options.ini if the test needs one, then
// Open. |items_| serves only to write the settings file; the window works on collections of its
// own, so results have to be read through |window_|.
class MainWindowHealthTest : public testing::Test {
 protected:
  void Open(const std::string& command_line = "", int show = SW_HIDE) {
    window_ = std::make_unique<MainWindow>(dialogs_, SettingsPaths::InFolder(folder_.path()),
                                           std::make_unique<FileOptionStore>(folder_.File("options.ini")));
    window_->FillClassRecord(::GetModuleHandleA(nullptr));
    window_->RegisterWindowClass();
    MainWindow::CreationData data{command_line, show};
    ASSERT_NE(window_->Create(MainWindow::kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                              ::GetModuleHandleA(nullptr), &data),
              nullptr);
  }
  void TearDown() override {
    // A silent run may already have closed the window itself, and a failed Open may have left
    // none.
    if (window_ && ::IsWindow(window_->handle())) ::DestroyWindow(window_->handle());
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  Site& AddSite(const std::string& name, const std::string& url) {
    // The template takes one headline from a page. The site is returned by reference, so a test
    // can replace a field before SaveStarting writes it.
    Site& site = items_.AddSite();
    site.Name = name;
    site.DataUrl = url;
    site.Template = "<li>%i</li>";
    site.HeadlineTemplate = "%1%";
    return site;
  }
  void SaveStarting() { Store(folder_.File("tarvo.cfg"), WriteSettingsFile(items_)); }

  HWND hwnd() const { return window_->handle(); }
  HWND list() const { return window_->list().handle(); }
  // Rows are looked up by name each time because sorting and rebuilding the list can move them; -1
  // means the name is not shown.
  int RowOf(const std::string& name) {
    for (int row = 0; row < static_cast<int>(::SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0)); ++row) {
      if (CellText(list(), row, 0) == name) return row;
    }
    return -1;
  }
  // The overlay's number sits in a few bits of the item state. INDEXTOOVERLAYMASK shifts a number
  // into the same place, and 0 means no overlay.
  UINT Overlay(int row) {
    return static_cast<UINT>(::SendMessageA(list(), LVM_GETITEMSTATE, row, LVIS_OVERLAYMASK)) & LVIS_OVERLAYMASK;
  }
  int ImageOf(int row) {
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    ::SendMessageA(list(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
  }
  // The tip as the list asks for it when the mouse rests on the row.
  std::string TipOf(int row, DWORD flags = LVGIT_UNFOLDED, const std::string& already = "") {
    // The buffer goes in holding what the list itself would put there: nothing when the row's text
    // is fully visible (LVGIT_UNFOLDED), and the row's text when it was cut off. The window's
    // handler writes its tip into the same buffer.
    char text[INFOTIPSIZE] = {};
    lstrcpynA(text, already.c_str(), sizeof text);
    NMLVGETINFOTIPA tip{};
    tip.hdr.hwndFrom = list();
    tip.hdr.idFrom = IDC_ITEM_LIST;
    tip.hdr.code = LVN_GETINFOTIPA;
    tip.dwFlags = flags;
    tip.pszText = text;
    tip.cchTextMax = sizeof text;
    tip.iItem = row;
    ::SendMessageA(hwnd(), WM_NOTIFY, IDC_ITEM_LIST, reinterpret_cast<LPARAM>(&tip));
    return text;
  }
  // Checks one site as a user would: select its row, give the Get command, wait for the queue. The
  // site list must be shown and contain the name, because a row of -1 means every row to
  // LVM_SETITEMSTATE.
  void Check(const std::string& name) {
    const int row = RowOf(name);
    // A zero state under the selection mask, sent to row -1, clears the selection of all rows;
    // otherwise sites selected earlier would be checked too.
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    ::SendMessageA(list(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    state.state = LVIS_SELECTED;
    ::SendMessageA(list(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    ::SendMessageA(hwnd(), WM_COMMAND, ID_EDIT_GET, 0);
    ASSERT_TRUE(PumpUntil([&] { return window_->queue().IsIdle(); }));
    // The balloons come with the message that follows the check.
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
  }
  // The window's record of balloons grows over its lifetime, so comparing the whole vector also
  // proves that no other balloon was shown.
  std::vector<std::string> BalloonTexts() const {
    std::vector<std::string> texts;
    for (const UserNotice::Balloon& balloon : window_->notices().balloons()) texts.push_back(balloon.Text);
    return texts;
  }
  // Sends the message the shell would send for a click, so the test needs neither a mouse nor a
  // balloon that is still on screen.
  void ClickBalloon() {
    ::SendMessageA(hwnd(), MainWindow::kTrayCallbackMessage, MainWindow::kTrayIconId, NIN_BALLOONUSERCLICK);
  }

  TestFolder folder_;
  NoDialogs dialogs_;
  ItemCollections items_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace

TEST_F(MainWindowHealthTest, AFailingSitesRowCarriesTheWarningOverlayFromItsSecondFailureAndItsTipTellsItsHistory) {
  // Connections to this address are refused, so a check fails quickly and without a server.
  RefusingAddress refusing;
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  // The three sites cover the cases around the limit of two: Down has two failures after a
  // success, Once has a single failure, and Never has no history at all.
  Site& down = AddSite("Down", refusing.Url("/"));
  down.Health.Record({now - 7200, CheckOutcome::Ok, "", 14, 2});
  down.Health.Record(Failed(now - 3600, "HTTP 503"));
  down.Health.Record(Failed(now - 600, "connection refused"));
  Site& once = AddSite("Once", refusing.Url("/"));
  once.Health.Record(Failed(now - 60, "timed out"));
  AddSite("Never", refusing.Url("/"));
  // Kept from before the save, so that the tip compared below also shows that the history came
  // through the settings file unchanged.
  const SiteHealth down_health = down.Health;
  SaveStarting();
  Open();

  const int down_row = RowOf("Down");
  const int once_row = RowOf("Once");
  EXPECT_EQ(Overlay(down_row), static_cast<UINT>(INDEXTOOVERLAYMASK(kWarningOverlay)));
  EXPECT_EQ(Overlay(once_row), 0u);
  EXPECT_EQ(Overlay(RowOf("Never")), 0u);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(ImageOf(row), 0) << "the overlay is no image of its own";
  // Both image lists hold the sign as their first overlay.
  for (const int which : {LVSIL_SMALL, LVSIL_NORMAL}) {
    const auto images = reinterpret_cast<HIMAGELIST>(::SendMessageA(list(), LVM_GETIMAGELIST, which, 0));
    EXPECT_EQ(ImageList_GetImageCount(images), 4) << which;
  }

  EXPECT_EQ(TipOf(down_row), HealthTip(down_health, static_cast<std::int64_t>(std::time(nullptr))));
  EXPECT_NE(TipOf(down_row).find("Failing since"), std::string::npos);
  EXPECT_EQ(TipOf(RowOf("Never")), "");
  // A row whose text the list cut off starts its tip with that text.
  EXPECT_EQ(TipOf(down_row, 0, "Down").rfind("Down\r\nLast check ", 0), 0u);

  // A second failure in a row puts it on; the overlay follows the rows when they sort.
  Check("Once");
  // The failure stored in the file and the refused check just made add up to two, so the count
  // goes on across a start of the program.
  EXPECT_EQ(Overlay(RowOf("Once")), static_cast<UINT>(INDEXTOOVERLAYMASK(kWarningOverlay)));
  ::SendMessageA(hwnd(), WM_COMMAND, ID_VIEW_OUTPUT_FILES, 0);
  ::SendMessageA(hwnd(), WM_COMMAND, ID_VIEW_SITES, 0);
  // Showing another list and coming back fills the rows anew, so the sign must come from the
  // site's history and not from the old row.
  EXPECT_EQ(Overlay(RowOf("Once")), static_cast<UINT>(INDEXTOOVERLAYMASK(kWarningOverlay)));
  EXPECT_EQ(Overlay(RowOf("Never")), 0u);
}

TEST_F(MainWindowHealthTest, ASiteFailingThreeTimesWarnsOnceAndSaysWhenItWorksAgainAndTheClickShowsIt) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/flaky", HttpScript::Page("down", 503));
  AddSite("Calm", server.Url("/calm"));
  AddSite("Flaky", server.Url("/flaky"));
  SaveStarting();
  Open();

  // No options are stored, so the default limit applies: the third failure gives the balloon and
  // the fourth stays silent.
  for (int i = 0; i < 4; ++i) Check("Flaky");
  // Flaky was added last, so it is the last site of the window's own collection. The start of its
  // failures is known only there, because the checks were made by the window.
  const std::string since = FormatMoment(window_->collections().Sites()->back()->Health.FailingSince,
                                         static_cast<std::int64_t>(std::time(nullptr)));
  // Fatal on a mismatch, because the next line takes the first balloon by index.
  ASSERT_EQ(BalloonTexts(), std::vector<std::string>{"'Flaky' has failed 3 times since " + since + ": HTTP 503"});
  EXPECT_TRUE(window_->notices().balloons()[0].Accepted) << "the shell refused the balloon";

  server.Serve("/flaky", HttpScript::Page("<li>Back</li><li>Again</li>"));
  Check("Flaky");
  EXPECT_EQ(BalloonTexts().back(), "'Flaky' works again");
  // A second success in a row must add nothing: only the change from failing to working is told.
  Check("Flaky");
  EXPECT_EQ(BalloonTexts().size(), 2u) << "Notify New Headlines is off";

  // A click shows the window with that site selected, whatever list was shown.
  ::SendMessageA(hwnd(), WM_COMMAND, ID_VIEW_TEMPLATES, 0);
  // The newest balloon is the one about Flaky working again, so the click must leave the template
  // list and select that site's row.
  ClickBalloon();
  EXPECT_TRUE(::IsWindowVisible(hwnd()));
  EXPECT_EQ(window_->current_list(), ItemList::Sites);
  EXPECT_EQ(::SendMessageA(list(), LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(::SendMessageA(list(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), RowOf("Flaky"));
}

TEST_F(MainWindowHealthTest, NewHeadlinesAreToldWhenAskedForAndWarnAfterFailuresZeroSaysNothing) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/news", HttpScript::Page("<li>One</li><li>Two</li>"));
  server.Serve("/down", HttpScript::Page("down", 503));
  // Two placeholders take both entries of the page, which is where the 2 in the expected balloon
  // comes from.
  AddSite("News", server.Url("/news")).Template = "<li>%i</li><li>%i</li>";
  AddSite("Down", server.Url("/down"));
  SaveStarting();
  // Written before Open, so that the window starts with these options.
  Store(folder_.File("options.ini"), "Notify New Headlines=1\nWarn After Failures=0\n");
  Open();
  Check("News");
  Check("News");  // nothing new the second time
  // Four failures would pass the default limit of three; with the limit at 0 they add no balloon.
  for (int i = 0; i < 4; ++i) Check("Down");
  EXPECT_EQ(BalloonTexts(), std::vector<std::string>{"2 new headlines from 'News'"});
}

namespace {

// An association of a file type of its own with a command that copies what it is given
// beside it, as a viewer would open it; gone with the object. In the classes of the
// machine: Wine's shell looks there alone.
class CopyingViewer {
 public:
  CopyingViewer(const std::string& extension, const std::string& copy)
      : key_(extension), type_key_("TarvoTestViewer") {
    // The shell puts the file's path in place of %1; both paths are quoted because a folder name
    // may contain spaces.
    const std::string command = "cmd.exe /c copy /y \"%1\" \"" + copy + "\"";
    // The extension's key names the type, and the type's key holds the command that opens it. The
    // second is tried only if the first was written; the destructor removes both either way.
    ok_ = Set(key_, "TarvoTestViewer") && Set(type_key_ + "\\shell\\open\\command", command);
  }
  ~CopyingViewer() {
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, key_.c_str());
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, type_key_.c_str());
  }
  // Not copyable: the end of a copy would remove the keys while the first object still needs them.
  CopyingViewer(const CopyingViewer&) = delete;
  CopyingViewer& operator=(const CopyingViewer&) = delete;
  bool ok() const { return ok_; }

 private:
  static bool Set(const std::string& key, const std::string& value) {
    HKEY opened = nullptr;
    // Creates the missing keys along the path too, so the nested command key takes one call. A key
    // that already exists is simply opened.
    if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS) {
      return false;
    }
    // A null name sets the key's default value, and the size of a REG_SZ includes its terminating
    // NUL.
    const bool set = ::RegSetValueExA(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                      static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    ::RegCloseKey(opened);
    return set;
  }

  std::string key_;
  std::string type_key_;
  bool ok_ = false;
};

}  // namespace

TEST_F(MainWindowHealthTest, ClickingTheNewHeadlinesBalloonOpensTheFirstOutputFileAsViewDoes) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/news", HttpScript::Page("<li>One</li>"));
  AddSite("News", server.Url("/news"));
  // With this section the one headline of the page is written as "new: One", the text awaited at
  // the end.
  items_.AddTemplate().section(DocumentTemplate::NewHeadline) = "new: %h";
  items_.AddOutputFile().File = folder_.File("headlines.tarvotest");
  items_.AddOutputFile().File = folder_.File("second.tarvotest");
  SaveStarting();
  Store(folder_.File("options.ini"), "Notify New Headlines=1\n");
  // Must be registered before the click and stay until the copy has been seen; it goes at the end
  // of the test.
  const CopyingViewer viewer(".tarvotest", folder_.File("opened.txt"));
  ASSERT_TRUE(viewer.ok());
  Open();
  Check("News");
  ASSERT_EQ(BalloonTexts(), std::vector<std::string>{"1 new headline from 'News'"});
  ClickBalloon();
  // The command runs in a process of its own, so the copy appears some time after the click has
  // been handled.
  EXPECT_TRUE(PumpUntil([&] { return persistence_test::Contents(folder_.File("opened.txt")) == "new: One"; }));
}

TEST_F(MainWindowHealthTest, ASilentRunKeepsItsNewsForOneBalloonAtItsEndAndNoneWhenItEndsTheProgram) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  // The header promises 20 bytes, but the body has only 13, so this answer ends as a failure: "the
  // answer was cut short". The stall between the two holds the check open until the test releases
  // it.
  server.Serve("/slow", HttpScript().Head(200, "OK", {{"Content-Length", "20"}}).Stall().Send("<li>Late</li>"));
  server.Serve("/down", HttpScript::Page("down", 503));
  server.Serve("/news", HttpScript::Page("<li>Fresh</li>"));
  AddSite("A slow", server.Url("/slow"));
  AddSite("B down", server.Url("/down"));
  AddSite("C news", server.Url("/news"));
  SaveStarting();
  // A limit of 1 lets the single check of a silent run already give a warning.
  Store(folder_.File("options.ini"), "Warn After Failures=1\nNotify New Headlines=1\n");

  // The run ends the program: a balloon would go with the icon at once.
  server.ReleaseStalls();
  Open("/S");
  // With nobody opening the window, the silent run closes it by itself, which is the end awaited
  // here.
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(hwnd()); }));
  EXPECT_EQ(BalloonTexts(), std::vector<std::string>{});

  // Opened from the tray meanwhile, the run ends with one balloon for all it found.
  ScriptedHttpServer held;
  // A second server is needed because the stalls of the first have already been released and would
  // no longer hold the run.
  ASSERT_TRUE(held.Listening());
  held.Serve("/slow", HttpScript().Head(200, "OK", {{"Content-Length", "20"}}).Stall().Send("<li>Late</li>"));
  {
    // The slow site was added first, hence index 0. What Sites() returned goes out of scope with
    // this block, before SaveStarting reads the same items.
    auto sites = items_.Sites();
    (*sites)[0]->DataUrl = held.Url("/slow");
  }
  // Writes the sites as they were set up, without results, over whatever the first run left in the
  // file, so that the second run starts from no failures and no known headlines.
  SaveStarting();
  // Declared after |held|, so it is destroyed first, also when a failed assertion leaves the test
  // early.
  StallsReleasedAtExit release(held);
  Open("/S");
  // The arrived request shows that the run has begun and is held at the slow site. Opening from
  // the tray any earlier could come before the run, and any later after its end.
  ASSERT_TRUE(PumpUntil([&] { return held.Requests().size() == 1; }));
  ::SendMessageA(hwnd(), WM_COMMAND, ID_TRAY_OPEN, 0);
  held.ReleaseStalls();
  ASSERT_TRUE(PumpUntil([&] { return !window_->notices().balloons().empty(); }));
  const std::vector<std::string> texts = BalloonTexts();
  // The three results share one balloon, a line for each in the order of the sites. The texts are
  // searched in pieces because the times in them vary.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("'A slow' has failed at "), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find(": the answer was cut short\r\n'B down' has failed at "), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find(": HTTP 503\r\n1 new headline from 'C news'"), std::string::npos) << texts[0];
  // Opening the window during the run must keep the program from ending with it, unlike in the
  // first half.
  EXPECT_TRUE(::IsWindow(hwnd()));
  ClickBalloon();
  // With several sites in one balloon, the click goes to the first of them.
  EXPECT_EQ(::SendMessageA(list(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), RowOf("A slow"));
}
