/*
 * Drives the main window as a user and the system would, by sending it commands, timer ticks and
 * session messages, and checks the list, status bar, menus, toolbar and saved files that result. A
 * test first writes its settings and options into a folder of its own and then opens the window,
 * which reads them while it is created. Fake dialogs answer at once with values the test has set;
 * message boxes are real and need an answerer that exists before they open. Site checks run on a
 * worker thread and report through posted messages, so a test that waits for one must pump the
 * queue. Teardown destroys the window and empties that queue, because the tests share one thread.
 */
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "persistence/file_option_store.h"
#include "persistence/settings_writer.h"
#include "resources/resource.h"
#include "tests/persistence/persistence_fixtures.h"
#include "tests/shell/gui_helpers.h"
#include "tests/support/scripted_http_server.h"

using namespace gui_test;
using persistence_test::Contents;
using persistence_test::Store;
using persistence_test::TestFolder;

namespace {

// Dialogs that open nothing and say what was asked of them.
class FakeDialogs : public DialogSeams {
 public:
  // Writes the new name into the copy whatever the answer is; only the returned value tells the
  // window whether to apply it.
  bool ShowSiteDialog(HWND, Site& copy) override {
    ++site_dialogs;
    copy.Name = site_name_to_give;
    return accept_site;
  }
  void ShowOutputFileDialog(HWND, OutputFile&, const ItemCollections::TemplateList&) override {}
  void ShowTemplateDialog(HWND, DocumentTemplate&) override {}
  // This dialog returns nothing, so the window cannot learn whether it was cancelled; it sees only
  // the changed options.
  void ShowOptionsDialog(HWND, Options& options) override { options.TimerEnabled = true; }
  void ShowAboutBox(HWND) override {}
  // An empty path stands for a cancelled dialog. That is the default, so a test has to set
  // import_path before it sends the command.
  bool ChooseImportFile(HWND, std::string& path) override {
    path = import_path;
    return !path.empty();
  }
  // Works as the import chooser does: an empty export_path means cancelled.
  bool ChooseExportFile(HWND, std::string& path) override {
    path = export_path;
    return !path.empty();
  }
  bool CloseOpenDialog() override { return false; }

  // Counts calls, so that a test can also show that a command opened no dialog.
  int site_dialogs = 0;
  bool accept_site = true;
  std::string site_name_to_give = "Edited";
  std::string import_path;
  std::string export_path;
};

// The settings a test starts from, written as the program would have saved them.
struct StartingSettings {
  ItemCollections items;
  // Has an effect only before the window is opened or before Load Settings; a window that is
  // already open keeps its own items.
  void Save(const TestFolder& folder) { Store(folder.File("tarvo.cfg"), WriteSettingsFile(items)); }
};

class MainWindowTest : public testing::Test {
 protected:
  // With no files stored, the window starts with no items and default options. The ASSERT ends
  // only this helper, so the calling test goes on after a failure.
  void Open(const std::string& command_line = "", int show = SW_HIDE) {
    window_ = std::make_unique<MainWindow>(dialogs_, SettingsPaths::InFolder(folder_.path()),
                                           std::make_unique<FileOptionStore>(folder_.File("options.ini")));
    window_->FillClassRecord(::GetModuleHandleA(nullptr));
    window_->RegisterWindowClass();  // fails harmlessly once the class exists
    MainWindow::CreationData data{command_line, show};
    ASSERT_NE(window_->Create(MainWindow::kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                              ::GetModuleHandleA(nullptr), &data),
              nullptr);
  }
  void TearDown() override {
    // A silent run destroys its own window, so the handle may already be dead here.
    if (window_ && ::IsWindow(window_->handle())) ::DestroyWindow(window_->handle());
    // The destroy sequence posts WM_QUIT: taken here, so that it ends no other loop.
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  HWND hwnd() const { return window_->handle(); }
  HWND list() const { return window_->list().handle(); }
  // The handler has finished when this returns, dialogs and message boxes included. Work given to
  // the check queue has not, and needs PumpUntil.
  void Command(UINT command) { ::SendMessageA(hwnd(), WM_COMMAND, command, 0); }
  // Adds to the selection and never clears it: rows selected by an earlier call stay selected.
  void SelectRows(std::initializer_list<int> rows) {
    for (const int row : rows) {
      LVITEMA state{};
      // The mask limits the change to the selected bit, so the focus and other states of the row
      // stay as they are.
      state.stateMask = LVIS_SELECTED;
      state.state = LVIS_SELECTED;
      ::SendMessageA(list(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    }
  }
  int Rows() const { return static_cast<int>(::SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0)); }

  // Declared first and so destroyed last, after the window that keeps its files here and the
  // dialogs that window refers to.
  TestFolder folder_;
  FakeDialogs dialogs_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace

// Opens on the sites, where the status bar counts all rows until some are selected, then visits
// each list and checks that columns, count, toolbar button and menu mark all follow.
TEST_F(MainWindowTest, EachListShowsItsColumnsAndTheCountOfItsRows) {
  StartingSettings settings;
  for (const char* name : {"Alpha", "Bravo", "Charlie"}) settings.items.AddSite().Name = name;
  settings.items.AddTemplate();
  settings.Save(folder_);
  Open();
  EXPECT_EQ(ColumnTitles(list()),
            (std::vector<std::string>{"Name", "Last Checked", "Headlines", "Unread Headlines", "News"}));
  EXPECT_EQ(CellText(list(), 1, 0), "Bravo");
  EXPECT_EQ(StatusText(window_->status_bar(), 0), "3 item(s)");
  EXPECT_EQ(StatusText(window_->status_bar(), 1), "Ready");
  // The count changes from 3 to 2 within this call, as the list notifies its parent while the
  // message is being handled.
  SelectRows({0, 2});
  EXPECT_EQ(StatusText(window_->status_bar(), 0), "2 item(s) selected");

  // Sites come last because the window already shows them at the start; in this order each command
  // is a real change. Their count is back to all 3 rows, no longer the 2 selected ones.
  const struct {
    UINT command;
    std::vector<std::string> columns;
    const char* count;
  } switches[] = {
      {ID_VIEW_TEMPLATES, {"Name"}, "1 item(s)"},
      {ID_VIEW_OUTPUT_FILES, {"Name", "File"}, "0 item(s)"},
      {ID_VIEW_SITES, {"Name", "Last Checked", "Headlines", "Unread Headlines", "News"}, "3 item(s)"},
  };
  for (const auto& to : switches) {
    SCOPED_TRACE(to.command);
    Command(to.command);
    EXPECT_EQ(ColumnTitles(list()), to.columns);
    EXPECT_EQ(StatusText(window_->status_bar(), 0), to.count);
    // The toolbar button and the menu item share the command number, so one value finds both.
    EXPECT_TRUE(::SendMessageA(window_->toolbar(), TB_ISBUTTONCHECKED, to.command, 0));
    EXPECT_EQ(::GetMenuState(::GetMenu(hwnd()), to.command, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  }
}

// The stored 7 must become 1, the details view, in the options as well as in the list style and
// the toolbar. The four commands then show that each valid mode reaches all three places.
TEST_F(MainWindowTest, AStoredViewModeOutsideTheFourIsShownAsDetails) {
  Store(folder_.File("options.ini"), "View Mode=7\n");
  Open();
  EXPECT_EQ(window_->options().ViewMode, 1);
  // The view is held in the low bits of the style; the mask drops the other style bits, which
  // would spoil the comparison.
  EXPECT_EQ(::GetWindowLongA(list(), GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_TRUE(::SendMessageA(window_->toolbar(), TB_ISBUTTONCHECKED, ID_VIEW_DETAILS, 0));
  const struct {
    UINT command;
    int mode;
    // Details comes last because the window is already in that view, so every command here changes
    // something.
    LONG style;
  } modes[] = {{ID_VIEW_LARGE_ICONS, 0, LVS_ICON}, {ID_VIEW_SMALL_ICONS, 2, LVS_SMALLICON}, {ID_VIEW_LIST, 3, LVS_LIST},
               {ID_VIEW_DETAILS, 1, LVS_REPORT}};
  for (const auto& mode : modes) {
    Command(mode.command);
    EXPECT_EQ(window_->options().ViewMode, mode.mode);
    EXPECT_EQ(::GetWindowLongA(list(), GWL_STYLE) & LVS_TYPEMASK, mode.style);
    EXPECT_TRUE(::SendMessageA(window_->toolbar(), TB_ISBUTTONCHECKED, mode.command, 0));
  }
}

// The list has to grow by exactly the height of the bar: with a bar of 20 and a list of 250 it
// becomes 270, and 250 again once the bar is back.
TEST_F(MainWindowTest, HidingTheStatusBarGivesTheListItsRoomAndShowingTakesItBack) {
  Open();
  ::SetWindowPos(hwnd(), nullptr, 0, 0, 600, 400, SWP_NOZORDER | SWP_NOMOVE);
  // Measures the outer height, borders included, the same way as the bar is measured below, so the
  // two can be added.
  auto list_height = [&] {
    RECT rect{};
    ::GetWindowRect(list(), &rect);
    return rect.bottom - rect.top;
  };
  // Measured while the bar is still shown, for comparison after it has been hidden.
  RECT status{};
  ::GetWindowRect(window_->status_bar(), &status);
  const int with_status = list_height();
  Command(ID_VIEW_STATUS_BAR);
  EXPECT_FALSE(window_->status_bar_visible());
  EXPECT_EQ(list_height(), with_status + (status.bottom - status.top));
  EXPECT_EQ(::GetMenuState(::GetMenu(hwnd()), ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & MF_CHECKED, 0u);
  Command(ID_VIEW_STATUS_BAR);
  EXPECT_EQ(list_height(), with_status);
}

// Answers the same question first with No, which must leave all three rows, and then with Yes,
// which must remove them from the list and from the collection.
TEST_F(MainWindowTest, NewAddsRowsAndRemoveAsksOnceForAllTheSelectedRows) {
  Open();
  for (int i = 0; i < 3; ++i) Command(ID_EDIT_NEW);
  ASSERT_EQ(Rows(), 3);
  // Row 2 is the third of the new sites; they all get the same name, so names need not be unique.
  EXPECT_EQ(CellText(list(), 2, 0), "New Site");
  EXPECT_EQ(window_->collections().Sites()->size(), 3u);
  {
    SelectRows({0, 1, 2});
    // Lives in a block of its own, so that it is gone before the Yes answerer is made.
    BoxAnswerer no(IDNO);
    Command(ID_EDIT_REMOVE);
    EXPECT_EQ(no.answered(), 1);
    EXPECT_EQ(Rows(), 3);
  }
  BoxAnswerer yes(IDYES);
  // Works without selecting again because the refused removal left the selection as it was.
  Command(ID_EDIT_REMOVE);
  // One box for three rows: a question for each row would make this 3.
  EXPECT_EQ(yes.answered(), 1);
  ASSERT_EQ(yes.texts().size(), 1u);
  EXPECT_EQ(yes.texts()[0], "Are you sure you want to remove the selected item(s)?");
  EXPECT_EQ(Rows(), 0);
  EXPECT_TRUE(window_->collections().Sites()->empty());
  // Nothing is selected now: Remove asks nothing.
  Command(ID_EDIT_REMOVE);
  // Still the one answer from before. Had the command asked again, the same answerer would have
  // raised the count.
  EXPECT_EQ(yes.answered(), 1);
}

// Column 3 counts unread headlines and column 2 all of them. Marking as read turns "2" into "0" in
// the first and must leave the "2" in the second, as no headline is dropped.
TEST_F(MainWindowTest, MarkNewsReadRefreshesTheUnreadColumnOfEveryRow) {
  StartingSettings settings;
  Site& site = settings.items.AddSite();
  site.Headlines = {{"one", true, false}, {"two", true, false}};
  settings.Save(folder_);
  Open();
  EXPECT_EQ(CellText(list(), 0, 3), "2");
  Command(ID_FILE_MARK_READ);
  EXPECT_EQ(CellText(list(), 0, 3), "0");
  EXPECT_EQ(CellText(list(), 0, 2), "2");
}

// The state of a menu is set when it is about to open. The test sends that message itself, since
// it opens no menu, and has to send it again after the selection changes.
TEST_F(MainWindowTest, TheFileMenuGraysExportWithoutASelection) {
  Open();
  Command(ID_EDIT_NEW);
  HMENU menu = ::GetMenu(hwnd());
  ::SendMessageA(hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(::GetSubMenu(menu, 0)), MAKELPARAM(0, FALSE));
  EXPECT_NE(::GetMenuState(menu, ID_FILE_EXPORT, MF_BYCOMMAND) & MF_GRAYED, 0u);
  SelectRows({0});
  ::SendMessageA(hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(::GetSubMenu(menu, 0)), MAKELPARAM(0, FALSE));
  EXPECT_EQ(::GetMenuState(menu, ID_FILE_EXPORT, MF_BYCOMMAND) & MF_GRAYED, 0u);
  // The Edit menu is built for the selection.
  ::SendMessageA(hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(::GetSubMenu(menu, 1)), MAKELPARAM(1, FALSE));
  // GetMenuState gives -1 for a command the menu does not have, so this asks only whether
  // Properties is there, not whether it is enabled.
  EXPECT_NE(::GetMenuState(menu, ID_EDIT_PROPERTIES, MF_BYCOMMAND), static_cast<UINT>(-1));
}

// Two documents exist and one is selected; the other must not be written. No site is checked, so
// the document holds just the heading, "[%t]" filled with the name "Alpha".
TEST_F(MainWindowTest, MakeWritesTheSelectedDocumentAtOnce) {
  StartingSettings settings;
  settings.items.AddSite().Name = "Alpha";
  DocumentTemplate& style = settings.items.AddTemplate();
  style.section(DocumentTemplate::SiteHeading) = "[%t]";
  settings.items.AddOutputFile().File = folder_.File("made.html");
  settings.items.AddOutputFile().File = folder_.File("not made.html");
  settings.Save(folder_);
  Open();
  Command(ID_VIEW_OUTPUT_FILES);
  SelectRows({0});
  Command(ID_EDIT_GET);
  // No pumping is needed: the document is written before the command returns.
  EXPECT_EQ(Contents(folder_.File("made.html")), "[Alpha]");
  EXPECT_FALSE(std::filesystem::exists(folder_.File("not made.html")));
}

// Three sites exist but only the first two are selected. Charlie must never be requested, yet
// still has its heading in the document, which covers all sites and not just the checked ones.
TEST_F(MainWindowTest, GetQueuesTheSelectedSitesInListOrderAndEachFinishedCheckShowsInItsRowAndTheDocument) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/a", HttpScript::Page("<li>A one</li><li>A two</li>"));
  // One item where the template has places for two; the count of "1" expected below shows that
  // such a page still gives its headline.
  server.Serve("/b", HttpScript::Page("<li>B one</li>"));
  StartingSettings settings;
  for (const auto& [name, path] : {std::pair{"Alpha", "/a"}, std::pair{"Bravo", "/b"}, std::pair{"Charlie", "/c"}}) {
    Site& site = settings.items.AddSite();
    site.Name = name;
    site.DataUrl = server.Url(path);
    site.Template = "<li>%i</li>%s<li>%i</li>";
    site.HeadlineTemplate = "%1%";
  }
  DocumentTemplate& style = settings.items.AddTemplate();
  style.section(DocumentTemplate::SiteHeading) = "[%t]";
  style.section(DocumentTemplate::NewHeadline) = "%h;";
  settings.items.AddOutputFile().File = folder_.File("news.html");
  settings.Save(folder_);
  // Makes a finished check save the settings, which the last line of this test waits for.
  Store(folder_.File("options.ini"), "Auto Save=1\n");
  Open();

  // Get follows the rows, in their order.
  SelectRows({0, 1});
  Command(ID_EDIT_GET);
  // Each site gives its heading in brackets and then every new headline followed by a semicolon:
  // two for Alpha, one for Bravo, none for Charlie.
  const std::string wanted = "[Alpha]A one;A two;[Bravo]B one;[Charlie]";
  // The document may be written once for each finished check, so a first version without "B one"
  // can appear; the wait goes on until the final text is there and the queue is idle.
  ASSERT_TRUE(PumpUntil([&] { return Contents(folder_.File("news.html")) == wanted && window_->queue().IsIdle(); }))
      << Contents(folder_.File("news.html"));
  const std::vector<RecordedRequest> requests = server.Requests();
  // The size is an ASSERT because the lines below take elements 0 and 1.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/a");
  EXPECT_EQ(requests[1].target, "/b");
  EXPECT_EQ(CellText(list(), 0, 2), "2");
  EXPECT_EQ(CellText(list(), 0, 3), "2");
  EXPECT_EQ(CellText(list(), 1, 2), "1");
  EXPECT_EQ(StatusText(window_->status_bar(), 1), "Ready");
  // The save after a check ran on this thread.
  ASSERT_TRUE(PumpUntil([&] { return Contents(folder_.File("tarvo.cfg")).find("B one") != std::string::npos; }));
}

// The settings stored at the start hold the site but no headline. "A one" can therefore get into
// tarvo.cfg only through the save after the check, and into the copy only if the command ran after
// that save.
TEST_F(MainWindowTest, TheAfterCheckCommandStartsOnceTheSaveOfItsCheckIsWritten) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/a", HttpScript::Page("<li>A one</li>"));
  StartingSettings settings;
  Site& site = settings.items.AddSite();
  site.Name = "Alpha";
  site.DataUrl = server.Url("/a");
  site.Template = "<li>%i</li>";
  site.HeadlineTemplate = "%1%";
  settings.Save(folder_);
  // The command copies tarvo.cfg as it finds it; the rename makes the copy appear whole.
  const std::string command = "cmd /c copy /b \"" + folder_.File("tarvo.cfg") + "\" \"" + folder_.File("seen.tmp") +
                              "\" && move /y \"" + folder_.File("seen.tmp") + "\" \"" + folder_.File("seen.cfg") + "\"";
  // The command holds quotes and backslashes, and goes into the file in the store's own encoding.
  Store(folder_.File("options.ini"), "Auto Save=1\nExecute=" + FileOptionStore::EncodeText(command) + "\n");
  Open();

  SelectRows({0});
  Command(ID_EDIT_GET);
  // The command runs in a process of its own, so the test can only watch for the file it leaves.
  ASSERT_TRUE(PumpUntil([&] { return Contents(folder_.File("seen.cfg")) != "<missing>"; }))
      << "the after-check command never ran";
  EXPECT_NE(Contents(folder_.File("seen.cfg")).find("A one"), std::string::npos)
      << "the command saw tarvo.cfg before the check's save";
}

// Sends what a click on the close box sends. The window must be hidden but still exist, and a
// double click on the tray icon must show the same window again.
TEST_F(MainWindowTest, TheCloseBoxOnlyHidesTheWindow) {
  Open("", SW_SHOW);
  ASSERT_TRUE(::IsWindowVisible(hwnd()));
  ::SendMessageA(hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(::IsWindowVisible(hwnd()));
  EXPECT_TRUE(::IsWindow(hwnd()));
  ::SendMessageA(hwnd(), MainWindow::kTrayCallbackMessage, MainWindow::kTrayIconId, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(::IsWindowVisible(hwnd()));
}

// The system may end the process once WM_ENDSESSION has been handled, so the save must be complete
// when that message returns; the test reads the file right after it.
TEST_F(MainWindowTest, LoggingOffSavesWhatWasNotSaved) {
  Open();
  Command(ID_EDIT_NEW);  // New does not save
  // Shows that nothing was written before, so the file found at the end can come only from the
  // log-off.
  EXPECT_EQ(Contents(folder_.File("tarvo.cfg")), "<missing>");
  EXPECT_EQ(::SendMessageA(hwnd(), WM_QUERYENDSESSION, 0, 0), TRUE);
  ::SendMessageA(hwnd(), WM_ENDSESSION, TRUE, 0);
  EXPECT_NE(Contents(folder_.File("tarvo.cfg")).find("New Site"), std::string::npos);
}

// Half of a valid file stands for one that was cut short. The copy must hold exactly those bytes,
// so that nothing is lost when the program later saves what it could read.
TEST_F(MainWindowTest, ADamagedSettingsFileIsToldInAMessageBoxAndKept) {
  StartingSettings settings;
  settings.items.AddSite().Name = "Alpha";
  settings.items.AddSite().Name = "Bravo";
  const std::string whole = WriteSettingsFile(settings.items);
  Store(folder_.File("tarvo.cfg"), whole.substr(0, whole.size() / 2));
  // Made before Open because the box appears while the window is still being created.
  BoxAnswerer ok(IDOK);
  Open();
  EXPECT_EQ(ok.answered(), 1);
  ASSERT_EQ(ok.texts().size(), 1u);
  EXPECT_NE(ok.texts()[0].find("tarvo.cfg.damaged"), std::string::npos) << ok.texts()[0];
  EXPECT_EQ(Contents(folder_.File("tarvo.cfg.damaged")), whole.substr(0, whole.size() / 2));
}

// The fake dialog hands over a path that exists, so the refusal must come from the content of the
// file. The list stays empty, so no part of the page was taken in.
TEST_F(MainWindowTest, AnImportOfAFileThatIsNoItemFileChangesNothingAndSaysSo) {
  Store(folder_.File("page.html"), "<html>not items</html>");
  Open();
  dialogs_.import_path = folder_.File("page.html");
  BoxAnswerer ok(IDOK);
  Command(ID_FILE_IMPORT);
  EXPECT_EQ(ok.answered(), 1);
  ASSERT_EQ(ok.texts().size(), 1u);
  EXPECT_NE(ok.texts()[0].find("is not a Tarvo item file"), std::string::npos) << ok.texts()[0];
  EXPECT_EQ(Rows(), 0);
}

// SW_SHOW is passed together with "/S", and the window must stay hidden all the same. The run ends
// by itself once both sites have been checked and the results saved.
TEST_F(MainWindowTest, ASilentRunChecksEverySiteHiddenAndEndsAfterTheLast) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/a", HttpScript::Page("<li>A one</li>"));
  StartingSettings settings;
  for (const char* name : {"Alpha", "Bravo"}) {
    Site& site = settings.items.AddSite();
    site.Name = name;
    site.DataUrl = server.Url("/a");
    site.Template = "<li>%i</li>";
    site.HeadlineTemplate = "%1%";
  }
  settings.Save(folder_);
  Open("/S", SW_SHOW);
  EXPECT_FALSE(::IsWindowVisible(hwnd()));
  EXPECT_FALSE(window_->check_timer().enabled());
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(hwnd()); })) << "the silent run did not end";
  // Both sites have the same address and are still requested separately.
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_NE(Contents(folder_.File("tarvo.cfg")).find("A one"), std::string::npos);
}

// Sends the ticks by hand, so the test need not wait for real time. Two ticks bring Alpha into the
// queue and two more bring Bravo.
TEST_F(MainWindowTest, TheCheckTimerQueuesTheNextSiteOnceTheIntervalHasPassed) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/a", HttpScript::Page("a"));
  server.Serve("/b", HttpScript::Page("b"));
  StartingSettings settings;
  for (const auto& [name, path] : {std::pair{"Alpha", "/a"}, std::pair{"Bravo", "/b"}}) {
    Site& site = settings.items.AddSite();
    site.Name = name;
    site.DataUrl = server.Url(path);
  }
  settings.Save(folder_);
  // An interval of 0 is raised: the timer reports 1000 below, not 0.
  Store(folder_.File("options.ini"), "Timer Enabled=1\nTimer Interval=0\n");
  Open("", SW_SHOW);
  EXPECT_TRUE(window_->check_timer().enabled());
  EXPECT_EQ(window_->check_timer().interval(), 1000);
  auto tick = [&](WPARAM id) { ::SendMessageA(hwnd(), WM_TIMER, id, 0); };
  tick(MainWindow::kCheckTimerId + 1);  // another timer's tick changes nothing
  tick(MainWindow::kCheckTimerId);      // the counter was 0: not yet past the interval
  EXPECT_TRUE(window_->queue().IsIdle());
  // The second tick is the first one past the interval, and queues Alpha.
  tick(MainWindow::kCheckTimerId);
  // Waits for the queue to become idle too, so that the first check is over before the next ticks
  // come.
  ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1 && window_->queue().IsIdle(); }));
  tick(MainWindow::kCheckTimerId);
  tick(MainWindow::kCheckTimerId);
  ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 2; }));
  EXPECT_EQ(server.Requests()[0].target, "/a");
  EXPECT_EQ(server.Requests()[1].target, "/b");
}

// The options dialog gives no answer back, so its result always counts. The timer has to start at
// once, and both options.ini and tarvo.cfg must be written.
TEST_F(MainWindowTest, OptionsSetTheTimerAgainAndSaveWhateverTheDialogReturned) {
  Open();
  EXPECT_FALSE(window_->check_timer().enabled());
  Command(ID_FILE_OPTIONS);  // the dialog turns automatic checks on
  EXPECT_TRUE(window_->check_timer().enabled());
  EXPECT_NE(Contents(folder_.File("options.ini")).find("Timer Enabled=1"), std::string::npos);
  EXPECT_NE(Contents(folder_.File("tarvo.cfg")), "<missing>");
}

// Renaming "Alpha" to "Zulu" changes the order of the collection but not of the list: the site is
// now at index 1 in the collection and still in row 0. A row number must therefore not be used as
// an index into the collection.
TEST_F(MainWindowTest, AnAcceptedSiteEditIsAppliedToItsRowSortedAndSaved) {
  StartingSettings settings;
  settings.items.AddSite().Name = "Alpha";
  settings.items.AddSite().Name = "Bravo";
  settings.Save(folder_);
  Open();
  SelectRows({0});
  dialogs_.site_name_to_give = "Zulu";
  Command(ID_EDIT_PROPERTIES);
  EXPECT_EQ(dialogs_.site_dialogs, 1);
  EXPECT_EQ(CellText(list(), 0, 0), "Zulu");  // the row stays where it is
  EXPECT_EQ((*window_->collections().Sites())[1]->Name, "Zulu");
  EXPECT_NE(Contents(folder_.File("tarvo.cfg")).find("Zulu"), std::string::npos);
  // Two rows selected: no dialog.
  SelectRows({0, 1});
  // The count stays at 1. Row 0 was still selected; adding row 1 makes two, and the properties of
  // several sites cannot be edited together.
  Command(ID_EDIT_PROPERTIES);
  EXPECT_EQ(dialogs_.site_dialogs, 1);
}

// Exports one of two new sites, replaces both by loading a file with a single site, then imports
// the export on top of that.
TEST_F(MainWindowTest, LoadSettingsReplacesTheItemsWithTheFileAndExportWritesTheSelectedOnes) {
  Open();
  Command(ID_EDIT_NEW);
  Command(ID_EDIT_NEW);
  SelectRows({1});
  dialogs_.export_path = folder_.File("one.tvo");
  Command(ID_FILE_EXPORT);
  EXPECT_NE(Contents(folder_.File("one.tvo")).find("New Site"), std::string::npos);

  StartingSettings on_disk;
  on_disk.items.AddSite().Name = "From the file";
  on_disk.Save(folder_);
  // No answerer exists in this test, so a question about the two unsaved sites would hang it:
  // loading must replace them without asking.
  Command(ID_FILE_LOAD);
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(CellText(list(), 0, 0), "From the file");
  EXPECT_EQ(StatusText(window_->status_bar(), 0), "1 item(s)");

  dialogs_.import_path = folder_.File("one.tvo");
  Command(ID_FILE_IMPORT);
  // One loaded and one imported. Had the export written both new sites and not just the selected
  // one, this would be 3.
  EXPECT_EQ(Rows(), 2);
}

// Opens the window while the only check of a silent run is still under way. The run must turn into
// a normal one, so that the end of the check no longer closes the window.
TEST_F(MainWindowTest, OpeningTheWindowFromTheTrayCancelsTheEndOfASilentRun) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  // The head promises 4 bytes and the body is held back until ReleaseStalls, so the check cannot
  // finish before the window has been opened.
  server.Serve("/slow", HttpScript().Head(200, "OK", {{"Content-Length", "4"}}).Stall().Send("page"));
  StartingSettings settings;
  Site& site = settings.items.AddSite();
  site.DataUrl = server.Url("/slow");
  settings.Save(folder_);
  Open("/S");
  // Once the request has arrived, the check is surely running and not merely queued.
  ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1; }));
  Command(ID_TRAY_OPEN);
  EXPECT_TRUE(::IsWindowVisible(hwnd()));
  EXPECT_FALSE(window_->silent_run());
  server.ReleaseStalls();
  ASSERT_TRUE(PumpUntil([&] { return window_->queue().IsIdle(); }));
  // What the finished check posted has been handled; the window is still there.
  PumpUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(::IsWindow(hwnd()));
}

TEST_F(MainWindowTest, ACheckRunsToItsEndWhileTheWindowHandlesNoMessageAndPostsItsProgressOnce) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  // Long enough to arrive in many pieces, each a percent or more.
  server.Serve("/long", HttpScript::Page("<li>Only</li>" + std::string(400000, ' ')));
  StartingSettings settings;
  Site& site = settings.items.AddSite();
  site.Name = "Alpha";
  site.DataUrl = server.Url("/long");
  site.Template = "<li>%i</li>";
  site.HeadlineTemplate = "%1%";
  settings.Save(folder_);
  Open();
  SelectRows({0});
  Command(ID_EDIT_GET);
  // This thread takes no message meanwhile: a worker that waited for the window would
  // never get to the end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!window_->queue().IsIdle() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(window_->queue().IsIdle());

  int status_messages = 0;
  MSG message;
  // The filter takes only status messages, so what the finished check posted for its row stays in
  // the queue for the later PumpUntil.
  while (::PeekMessageA(&message, hwnd(), MainWindow::kStatusMessage, MainWindow::kStatusMessage, PM_REMOVE)) {
    ++status_messages;
    ::DispatchMessageA(&message);
  }
  // Only one status message may be waiting at a time, however much progress there was. That single
  // message must still bring up the final "Ready" and not some earlier percentage.
  EXPECT_EQ(status_messages, 1);
  EXPECT_EQ(StatusText(window_->status_bar(), 1), "Ready");
  // Now the remaining messages are handled, and the row gets its one headline, still unread.
  ASSERT_TRUE(PumpUntil([&] { return CellText(list(), 0, 2) == "1"; }));
  EXPECT_EQ(CellText(list(), 0, 3), "1");
}
