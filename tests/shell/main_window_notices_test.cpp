// What the window program tells its user, and how: message boxes in a normal run,
// balloons in a silent one, the status bar after a check or an automatic save.
#include "shell/user_notice.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/windows_error.h"
#include "persistence/file_option_store.h"
#include "persistence/settings_writer.h"
#include "resources/resource.h"
#include "shell/main_window.h"
#include "shell/tray_icon.h"
#include "tests/persistence/persistence_fixtures.h"
#include "tests/shell/gui_helpers.h"
#include "tests/support/refusing_address.h"
#include "tests/support/scripted_http_server.h"

using namespace gui_test;
using persistence_test::Contents;
using persistence_test::Store;
using persistence_test::TestFolder;

namespace {

// Opens nothing, except the About box, which stands for every modal window a command
// shows: a message box owned by the main window.
class QuietDialogs : public DialogSeams {
 public:
  // Answers as a dialog that was not accepted, so a command that opens one goes on with nothing
  // changed.
  bool ShowSiteDialog(HWND, Site&) override { return false; }
  void ShowOutputFileDialog(HWND, OutputFile&, const ItemCollections::TemplateList&) override {}
  void ShowTemplateDialog(HWND, DocumentTemplate&) override {}
  void ShowOptionsDialog(HWND, Options&) override {}
  // The box runs a message loop of its own inside the command, so a BoxAnswerer must already exist
  // when the command is sent; without one the test would hang here.
  void ShowAboutBox(HWND owner) override { ::MessageBoxA(owner, "About", "About", MB_OK); }
  bool ChooseImportFile(HWND, std::string&) override { return false; }
  bool ChooseExportFile(HWND, std::string&) override { return false; }
  bool CloseOpenDialog() override { return false; }
};

// Holds a file open with no sharing, as another program can.
class LockedFile {
 public:
  // Share mode 0 makes other opens of the file fail for as long as this handle lives.
  // OPEN_EXISTING creates nothing: for a missing file the handle is invalid and locked() is false,
  // which one case below relies on.
  explicit LockedFile(const std::string& path)
      : handle_(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~LockedFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  bool locked() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Notices name files by their full path, so expected texts are built the same way. The file need
// not exist: GetFullPathNameA only works on the text of the path and the current directory.
std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD length = ::GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return std::string(full, length);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What the system says when a file held open with no sharing is to be replaced: Windows
// and Wine refuse the rename with access denied.
std::string LockedReason() { return WindowsErrorText(ERROR_ACCESS_DENIED); }

class UserNoticeTest : public testing::Test {
 protected:
  // Settings files have to be in place before this call, since the window loads them while it is
  // being created, and notices about them come up before Create returns. The ASSERT ends only this
  // helper, not the test that called it.
  void Open(const std::string& command_line = "", int show = SW_HIDE) {
    // A second call in the same test builds the new window object first and then destroys the old
    // one, along with its recorded balloons.
    window_ = std::make_unique<MainWindow>(dialogs_, SettingsPaths::InFolder(folder_.path()),
                                           std::make_unique<FileOptionStore>(folder_.File("options.ini")));
    window_->FillClassRecord(::GetModuleHandleA(nullptr));
    window_->RegisterWindowClass();  // fails harmlessly once the class exists
    // Create gets only the address of this record, so it must live until Create returns.
    MainWindow::CreationData data{command_line, show};
    ASSERT_NE(window_->Create(MainWindow::kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                              ::GetModuleHandleA(nullptr), &data),
              nullptr);
  }
  // Tests that exit or run silently have already lost their window, hence the IsWindow check. The
  // queue is emptied because the tests share one thread, and a WM_QUIT left in it would end the
  // next test's message loop.
  void TearDown() override {
    if (window_ && ::IsWindow(window_->handle())) ::DestroyWindow(window_->handle());
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  HWND hwnd() const { return window_->handle(); }
  HWND list() const { return window_->list().handle(); }
  // SendMessageA runs the handler before it returns, so a test can check the result of a command
  // on the next line, unless the work goes on in the check queue.
  void Command(UINT command) { ::SendMessageA(hwnd(), WM_COMMAND, command, 0); }
  void SaveStarting(ItemCollections& items) { Store(folder_.File("tarvo.cfg"), WriteSettingsFile(items)); }
  std::string SettingsFile() const { return FullPath(folder_.File("tarvo.cfg")); }

  // Members are destroyed in reverse order: the window goes before the dialogs it refers to, and
  // the folder goes last.
  TestFolder folder_;
  QuietDialogs dialogs_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace

// szInfo has room for 255 bytes and its end mark. The text is 254 letters, a two-byte character
// and one letter, so byte 255 would be half of "é"; the cut falls back to 254. The title field has
// room for 63 bytes, so 70 letters become 63.
TEST(TrayBalloon, TheRecordIsTheLargerOneWithTitleAndTextCutBetweenCharacters) {
  const std::string long_text = std::string(254, 'a') + "\xC3\xA9" + "b";  // "é" across the 255th byte
  const NOTIFYICONDATAA record = TrayIconBalloonRecord(nullptr, 1000, "Tarvo Brindlewick Recovery", long_text.c_str(),
                                                       NIIF_WARNING);
  // The shell judges by cbSize which fields are there. The V1 layout ends before the balloon text
  // and title, so with that size they would not be seen.
  EXPECT_EQ(record.cbSize, static_cast<DWORD>(NOTIFYICONDATAA_V2_SIZE));
  EXPECT_GT(record.cbSize, static_cast<DWORD>(NOTIFYICONDATAA_V1_SIZE));
  EXPECT_EQ(record.uID, 1000u);
  EXPECT_EQ(record.uFlags, static_cast<UINT>(NIF_INFO));
  EXPECT_EQ(record.dwInfoFlags, static_cast<DWORD>(NIIF_WARNING));
  EXPECT_STREQ(record.szInfoTitle, "Tarvo Brindlewick Recovery");
  EXPECT_EQ(std::string(record.szInfo), std::string(254, 'a'));
  const std::string long_title(70, 't');
  EXPECT_EQ(std::string(TrayIconBalloonRecord(nullptr, 1, long_title.c_str(), "x", NIIF_INFO).szInfoTitle),
            std::string(63, 't'));
}

// Each case starts silently on settings that need a notice, reads the balloon recorded during
// creation, lets the run end by itself and then looks at the files left behind. "Fresh" comes only
// from the server, so finding it in tarvo.cfg proves that the site survived loading, was checked
// and was saved.
TEST_F(UserNoticeTest, ASilentRunWaitsForNoClickAndTellsOfRecoveryAndDamageInBalloons) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/a", HttpScript::Page("<li>Fresh</li>"));
  ItemCollections items;
  Site& site = items.AddSite();
  site.Name = "Alpha";
  site.DataUrl = server.Url("/a");
  site.Template = "<li>%i</li>";
  site.HeadlineTemplate = "%1%";
  // Both cases build on these valid bytes. The damaged one merely adds a byte after them, so the
  // site in front of it can still be loaded.
  const std::string whole = WriteSettingsFile(items);
  const struct {
    const char* name;
    std::string settings;
    const char* backup;  // left by a save that did not finish, or null
    const char* title;
    std::string balloon;
  } cases[] = {
      {"a left backup", whole, "older settings", "Tarvo Brindlewick Recovery",
       "The last save did not finish. Copies of both settings files were kept as 'tarvo.cfg.bak' and "
       "'tarvo-bak.cfg.bak', and the most recent settings were loaded."},
      {"a damaged file", whole + "\x01", nullptr, "Tarvo Brindlewick",
       "The settings file '" + SettingsFile() + "' is damaged and was read only as far as it goes. A copy as it was "
       "is in '" + FullPath(folder_.File("tarvo.cfg.damaged")) + "'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases use the same folder. Removing a file that is not there is no error, so this also
    // works the first time round.
    std::filesystem::remove(folder_.File("tarvo.cfg.damaged"));
    Store(folder_.File("tarvo.cfg"), c.settings);
    // The leftover tarvo-bak.cfg is all that sets the first case apart from an ordinary start.
    if (c.backup != nullptr) Store(folder_.File("tarvo-bak.cfg"), c.backup);
    BoxAnswerer ok(IDOK);  // only so that a box, were there one, cannot hang the test
    Open("/S");
    EXPECT_EQ(ok.answered(), 0);
    // An ASSERT, because the next line takes element 0.
    ASSERT_EQ(window_->notices().balloons().size(), 1u);
    const UserNotice::Balloon& balloon = window_->notices().balloons()[0];
    EXPECT_EQ(balloon.Title, c.title);
    EXPECT_EQ(balloon.Text, c.balloon);
    // A longer text would be cut in the balloon. The length depends on where the test folder lies,
    // as the second text holds two full paths.
    EXPECT_LE(balloon.Text.size(), 255u);
    EXPECT_TRUE(balloon.Accepted) << "the shell refused the balloon";
    // The check reports back through messages, so the run can only end while this thread pumps
    // them.
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(hwnd()); })) << "the silent run did not end";
    EXPECT_EQ(ok.answered(), 0);
    EXPECT_TRUE(Contains(Contents(folder_.File("tarvo.cfg")), "Fresh"));
    if (c.backup != nullptr) {
      // The copy equals the settings as they were before the run, without "Fresh", so it was taken
      // before the run saved.
      EXPECT_EQ(Contents(folder_.File("tarvo.cfg.bak")), c.settings);
      EXPECT_EQ(Contents(folder_.File("tarvo-bak.cfg.bak")), c.backup);
    } else {
      EXPECT_EQ(Contents(folder_.File("tarvo.cfg.damaged")), c.settings);
    }
    // Contents gives "<missing>" for a file that is not there. If the backup stayed, the next
    // start would take it for another unfinished save.
    EXPECT_EQ(Contents(folder_.File("tarvo-bak.cfg")), "<missing>");
  }
}

// Each case makes its own folder and window instead of using the fixture's. One box must come at
// the start and another, with a different reason, on Save; the second reason is the failed load,
// not a new system error.
TEST_F(UserNoticeTest, ASettingsFileThatCannotBeReadIsSaidAtStartAndNeverSavedOver) {
  const struct {
    const char* name;
    bool folder;  // a folder stands at the path; else another program holds the file
    DWORD error;
  } cases[] = {{"a folder", true, ERROR_ACCESS_DENIED}, {"a sharing violation", false, ERROR_SHARING_VIOLATION}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the holder and the window, so it is destroyed after them, when the file is
    // no longer held open.
    TestFolder folder;
    const std::string path = folder.File("tarvo.cfg");
    if (c.folder) {
      std::filesystem::create_directory(path);
    } else {
      Store(path, "TVO settings of another program");
    }
    // In the folder case this opens a name that does not exist and so holds nothing. The next line
    // makes sure that each case has the obstacle it names.
    LockedFile holder(c.folder ? folder.File("none") : path);
    ASSERT_EQ(holder.locked(), !c.folder);
    const std::string reason = WindowsErrorText(c.error);
    auto window = std::make_unique<MainWindow>(dialogs_, SettingsPaths::InFolder(folder.path()),
                                               std::make_unique<FileOptionStore>(folder.File("options.ini")));
    window->FillClassRecord(::GetModuleHandleA(nullptr));
    window->RegisterWindowClass();
    MainWindow::CreationData data{"", SW_HIDE};
    // Must stand before Create: the box about the unread file opens inside that call.
    BoxAnswerer ok(IDOK);
    ASSERT_NE(window->Create(MainWindow::kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                             ::GetModuleHandleA(nullptr), &data),
              nullptr);
    ASSERT_EQ(ok.answered(), 1);
    EXPECT_EQ(ok.texts()[0], "The settings file '" + FullPath(path) + "' could not be read: " + reason +
                                 ".\r\n\r\nTarvo Brindlewick goes on without the sites, output files and templates "
                                 "it holds, and will not save over it until it has been read. Close whatever holds "
                                 "it open, then choose File, Load Settings.");
    ::SendMessageA(window->handle(), WM_COMMAND, ID_FILE_SAVE, 0);
    ASSERT_EQ(ok.answered(), 2);
    EXPECT_EQ(ok.texts()[1], "The settings file '" + FullPath(path) +
                                 "' could not be saved: it could not be read when the settings were loaded, so it "
                                 "is kept as it is.");
    ::DestroyWindow(window->handle());
    EXPECT_EQ(ok.answered(), 2);  // the save of the destroy sequence says nothing
    // Its WM_QUIT would end the next box at once.
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    if (c.folder) {
      // Only the folder is looked at again: in the other case the holder still refuses any open of
      // the file.
      EXPECT_TRUE(std::filesystem::is_directory(path));
    }
  }
}

// One locked file meets every kind of save in a normal run: Save opens a box, the automatic save
// writes to the status bar, log-off is silent, and Exit asks first.
TEST_F(UserNoticeTest, AFailedSaveIsSaidWhereTheUserAskedForItAndExitAsksBeforeLosingIt) {
  ItemCollections items;
  items.AddSite().Name = "Alpha";
  SaveStarting(items);
  Open();
  // Taken only after Open, which has to read the file; locked earlier, the test would meet the
  // load failure instead.
  LockedFile holder(folder_.File("tarvo.cfg"));
  ASSERT_TRUE(holder.locked());
  const std::string reason = LockedReason();
  // Ends without a full stop because the two boxes continue it differently: one with a stop, the
  // other with the exit question.
  const std::string failed = "The settings file '" + SettingsFile() + "' could not be saved: " + reason;
  {
    // Each answerer has a scope of its own, so that only one is there to answer a box and its
    // count starts from 0.
    BoxAnswerer ok(IDOK);
    Command(ID_FILE_SAVE);
    ASSERT_EQ(ok.answered(), 1);
    EXPECT_EQ(ok.texts()[0], failed + ".");
    // The automatic save after a check says so in the status bar; a log-off save says nothing.
    window_->after_check_writer().SaveSettings();
    EXPECT_EQ(StatusText(window_->status_bar(), 1), "Could not save '" + SettingsFile() + "': " + reason);
    ::SendMessageA(hwnd(), WM_ENDSESSION, TRUE, 0);
    // Still 1, so neither the automatic save nor the log-off save opened a box.
    EXPECT_EQ(ok.answered(), 1);
  }
  {
    BoxAnswerer no(IDNO);
    Command(ID_FILE_EXIT);
    ASSERT_EQ(no.answered(), 1);
    EXPECT_EQ(no.texts()[0], failed + ".\r\n\r\nExit anyway?");
    EXPECT_TRUE(::IsWindow(hwnd()));
  }
  BoxAnswerer yes(IDYES);
  Command(ID_TRAY_EXIT);
  // Yes ends the window within the command itself, so the next line can check the handle without
  // pumping.
  EXPECT_EQ(yes.answered(), 1);  // and none from the save of the destroy sequence
  EXPECT_FALSE(::IsWindow(hwnd()));
  EXPECT_TRUE(window_->notices().balloons().empty());
}

// Three saves fail in turn: Save, the automatic save and the one on exit. A silent run has nobody
// to ask, so Exit goes through although the settings are not written.
TEST_F(UserNoticeTest, EverySaveOfASilentRunThatFailsIsABalloonAndExitAsksNobody) {
  ItemCollections items;  // no sites: the silent run stays until Exit
  SaveStarting(items);
  Open("/S");
  LockedFile holder(folder_.File("tarvo.cfg"));
  ASSERT_TRUE(holder.locked());
  BoxAnswerer ok(IDOK);
  Command(ID_FILE_SAVE);
  window_->after_check_writer().SaveSettings();
  Command(ID_TRAY_EXIT);
  EXPECT_EQ(ok.answered(), 0);
  EXPECT_FALSE(::IsWindow(hwnd()));
  const std::string text = "The settings file '" + SettingsFile() + "' could not be saved: " + LockedReason() + ".";
  // The balloons belong to the MainWindow object, which outlives its window handle, so they can
  // still be read after Exit.
  const std::vector<UserNotice::Balloon>& balloons = window_->notices().balloons();
  // One balloon for each of the three; the exit and its destroy sequence together add just one.
  ASSERT_EQ(balloons.size(), 3u);
  for (const UserNotice::Balloon& balloon : balloons) {
    EXPECT_EQ(balloon.Title, "Tarvo Brindlewick");
    EXPECT_EQ(balloon.Text, text);
    EXPECT_TRUE(balloon.Accepted);
  }
}

// Checks four sites one after another, each with another outcome. The good one comes last, so
// "Ready" also shows that the complaint about the site before it has been cleared.
TEST_F(UserNoticeTest, AFinishedCheckSaysWhyItGaveNoHeadlinesUntilTheNextCheckStarts) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  RefusingAddress refusing;
  // The body would match the template, so the expected text shows that the 503 decides and the
  // page is not used.
  server.Serve("/down", HttpScript::Page("<li>kept</li>", 503));
  // This download succeeds, but the page has no list item for the template to find.
  server.Serve("/changed", HttpScript::Page("<p>a new layout</p>"));
  server.Serve("/good", HttpScript::Page("<li>Fresh</li>"));
  ItemCollections items;
  const struct {
    const char* name;
    std::string url;
    const char* status;
  } cases[] = {
      {"A refused", refusing.Url("/"), "Could not check 'A refused': connection refused"},
      {"B down", server.Url("/down"), "Could not check 'B down': HTTP 503"},
      {"C changed", server.Url("/changed"), "'C changed': the template matched nothing"},
      {"D good", server.Url("/good"), "Ready"},
  };
  // The names start with A to D, so the order of the cases is also the order by name, and the row
  // number below can index the cases.
  for (const auto& c : cases) {
    Site& site = items.AddSite();
    site.Name = c.name;
    site.DataUrl = c.url;
    site.Template = "<li>%i</li>";
    site.HeadlineTemplate = "%1%";
  }
  SaveStarting(items);
  Open();
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(cases[row].name);
    // Row -1 means every row. State 0 under the selected mask clears the old selection, without
    // which Get would check the sites of earlier rounds again.
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    ::SendMessageA(list(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    state.state = LVIS_SELECTED;
    ::SendMessageA(list(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    Command(ID_EDIT_GET);
    // The last status is posted before the queue turns idle, and may still wait to be
    // shown when it does.
    PumpUntil([&] { return window_->queue().IsIdle() && StatusText(window_->status_bar(), 1) == cases[row].status; });
    // The wait above may time out without failing the test; these two lines then tell which half
    // was missing. Each status differs from the one before, so an old text cannot satisfy the
    // wait.
    EXPECT_TRUE(window_->queue().IsIdle());
    EXPECT_EQ(StatusText(window_->status_bar(), 1), cases[row].status);
  }
}

// No check runs here, so the document can only come from the command itself. Both headlines start
// as new: written before they were marked, they would read "+one+two" instead of "-one-two".
TEST_F(UserNoticeTest, MarkNewsAsReadWritesTheDocumentsAgain) {
  ItemCollections items;
  Site& site = items.AddSite();
  site.Name = "Alpha";
  site.Headlines = {{"one", true, false}, {"two", true, false}};
  DocumentTemplate& style = items.AddTemplate();
  style.section(DocumentTemplate::NewHeadline) = "+%h";
  style.section(DocumentTemplate::OldHeadline) = "-%h";
  items.AddOutputFile().File = folder_.File("news.html");
  SaveStarting(items);
  Open();
  Command(ID_FILE_MARK_READ);
  EXPECT_EQ(Contents(folder_.File("news.html")), "-one-two");
}

// The focus is moved to the toolbar before each command, so that a check cannot pass merely
// because the list still had it.
TEST_F(UserNoticeTest, TheListHasTheFocusWhenShownAndAfterEveryCommandAndDialog) {
  ItemCollections items;
  items.AddSite().Name = "Alpha";
  SaveStarting(items);
  Open("", SW_SHOWNORMAL);
  EXPECT_EQ(::GetFocus(), list());
  ::SetFocus(window_->toolbar());
  Command(ID_VIEW_OUTPUT_FILES);
  EXPECT_EQ(::GetFocus(), list());
  ::SetFocus(window_->toolbar());
  {
    // The About box is a real one and takes the focus from the main window until it is answered.
    BoxAnswerer ok(IDOK);
    Command(ID_HELP_ABOUT);
    EXPECT_EQ(ok.answered(), 1);
  }
  EXPECT_EQ(::GetFocus(), list());
  // Coming back from elsewhere, the window hands the focus on to the list.
  ::SetFocus(hwnd());
  EXPECT_EQ(::GetFocus(), list());
}
