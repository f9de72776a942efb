/*
 * Runs the built program as a separate process in a temporary folder and judges it by what it
 * leaves behind: exit code, files, windows and requests to a scripted local server. The silent
 * tests store a settings file first, let RunProgram start the program with "/S" and wait for its
 * end, then read the files back. The windowed tests start the process themselves, poll for its
 * windows with WaitFor and drive it by posted messages. The folder has to be filled before the
 * start, because the program gets it as its current directory.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/windows_handles.h"
#include "persistence/settings_writer.h"
#include "tests/persistence/persistence_fixtures.h"
#include "tests/support/scripted_http_server.h"

using persistence_test::Contents;
using persistence_test::Store;
using persistence_test::TestFolder;

namespace {

std::string ProgramPath() {
  std::string path = TARVO_PROGRAM;
  // The build names it by its Unix path; Wine reaches that through drive Z:.
  if (!path.empty() && path[0] == '/') {
    // "/build/tarvo.exe" becomes "Z:\build\tarvo.exe". A path that does not start with a slash is
    // returned as it stands.
    path = "Z:" + path;
    for (char& c : path) c = c == '/' ? '\\' : c;
  }
  return path;
}

// Runs the program in |folder| and waits for it to end; its exit code, or -1.
int RunProgram(const std::string& folder, const std::string& arguments) {
  // The application name passed below is null, so Windows takes the program from the first token
  // of this line. The quotes keep a path with spaces in one token.
  std::string command_line = "\"" + ProgramPath() + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
    return -1;
  }
  // CreateProcessA hands over two handles that the caller has to close, so the thread's gets an
  // owner too, although nothing waits on it.
  const UniqueKernelHandle thread(process.hThread);
  const UniqueKernelHandle program(process.hProcess);
  // Bounded only so that a broken program cannot hang the suite.
  const DWORD waited = ::WaitForSingleObject(program.Get(), 120000);
  // This value stays when the wait runs out, since the exit code is read only after a normal end.
  // The 99 given to TerminateProcess is therefore never returned, and the caller sees -1.
  DWORD code = static_cast<DWORD>(-1);
  if (waited == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(program.Get(), &code);
  } else {
    ::TerminateProcess(program.Get(), 99);
  }
  return static_cast<int>(code);
}

}  // namespace

TEST(Program, ASilentRunChecksEverySiteWritesTheDocumentSavesAndEnds) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/alpha", HttpScript::Page("<li>Alpha one</li><li>Alpha two</li>"));
  // The body would match the site's template, so "Bravo one" would turn up in the document if the
  // status 503 were not respected.
  server.Serve("/bravo", HttpScript::Page("<li>Bravo one</li>", 503));
  TestFolder folder;
  ItemCollections items;
  // Bravo is added before Alpha, yet the expected document lists Alpha first, so the order of
  // adding must not decide the order of output.
  for (const auto& [name, path] : {std::pair{"Bravo", "/bravo"}, std::pair{"Alpha", "/alpha"}}) {
    Site& site = items.AddSite();
    site.Name = name;
    site.DataUrl = server.Url(path);
    site.Template = "<li>%i</li>%s<li>%i</li>";
    site.HeadlineTemplate = "%1%";
    // Both sites start with this headline. Alpha's good answer must replace it, while Bravo's
    // failed one must leave it in place.
    site.Headlines = {{"kept while down", false, true}};
  }
  DocumentTemplate& style = items.AddTemplate();
  // Each section writes its own mark, "+" for a new headline and "-" for an old one, so a single
  // string comparison shows which section produced what.
  style.section(DocumentTemplate::Heading) = "<ul>";
  style.section(DocumentTemplate::SiteHeading) = "<li>%t:";
  style.section(DocumentTemplate::NewHeadline) = " +%h";
  style.section(DocumentTemplate::OldHeadline) = " -%h";
  style.section(DocumentTemplate::Closing) = "</ul>";
  items.AddOutputFile();  // "news.html" in the current directory
  Store(folder.File("tarvo.cfg"), WriteSettingsFile(items));

  EXPECT_EQ(RunProgram(folder.path(), "/S"), 0);
  // One request for each site: the 503 is not tried again within the run.
  EXPECT_EQ(server.Requests().size(), 2u);
  // The answer that was no page kept its site's headlines.
  EXPECT_EQ(Contents(folder.File("news.html")), "<ul><li>Alpha: +Alpha one +Alpha two<li>Bravo: -kept while down</ul>");
  const std::string saved = Contents(folder.File("tarvo.cfg"));
  EXPECT_NE(saved.find("Alpha two"), std::string::npos);
  EXPECT_NE(saved.find("kept while down"), std::string::npos);
  EXPECT_EQ(Contents(folder.File("tarvo-bak.cfg")), "<missing>");
}

namespace {

// The top-level window of |process| with |class_name|, or null.
HWND WindowOf(DWORD process, const char* class_name) {
  // EnumWindows takes a plain function pointer, so the callback cannot capture anything and gets
  // its input and result through this struct. It may live on the stack because EnumWindows returns
  // only when the enumeration is over.
  struct Search {
    DWORD process;
    const char* class_name;
    HWND found;
  } search{process, class_name, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        char name[64] = {};
        ::GetClassNameA(window, name, sizeof name);
        // TRUE moves on to the next window and FALSE ends the enumeration, so the first match
        // wins.
        if (owner != s->process || lstrcmpA(name, s->class_name) != 0) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Calls |done| up to 6000 times with 10 ms between, which is at least a minute before it gives up.
// The condition is tested before the first sleep and may run many times, so callers also use it to
// store the handle they look for.
bool WaitFor(const std::function<bool()>& done) {
  // Bounded only so that a broken program cannot hang the suite.
  for (int i = 0; i < 6000; ++i) {
    if (done()) return true;
    ::Sleep(10);
  }
  return false;
}

}  // namespace

TEST(Program, APlainStartShowsTheSplashThenTheWindowAndExitSaves) {
  TestFolder folder;
  std::string command_line = "\"" + ProgramPath() + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder.path().c_str(), &startup, &process));
  const UniqueKernelHandle thread(process.hThread);
  const UniqueKernelHandle program(process.hProcess);
  // The splash names itself once its dialog has started.
  EXPECT_TRUE(WaitFor([&] {
    HWND splash = WindowOf(process.dwProcessId, "#32770");
    // Stays empty while there is no dialog, so the comparison fails and IsWindowVisible is not
    // reached with a null handle.
    char title[64] = {};
    if (splash != nullptr) ::GetWindowTextA(splash, title, sizeof title);
    return lstrcmpA(title, "Tarvo Brindlewick") == 0 && ::IsWindowVisible(splash);
  })) << "no splash screen";
  HWND window = nullptr;
  // EXPECT and not ASSERT: returning from the test here would leave the started process running,
  // as the code that ends it comes further down.
  EXPECT_TRUE(WaitFor([&] {
    window = WindowOf(process.dwProcessId, "Tarvo");
    return window != nullptr && ::IsWindowVisible(window);
  })) << "no main window";
  if (window != nullptr) {
    // The splash had its three seconds before the window came.
    EXPECT_TRUE(WaitFor([&] { return WindowOf(process.dwProcessId, "#32770") == nullptr; }));
    ::PostMessageA(window, WM_COMMAND, 40003, 0);  // File > Exit
  }
  DWORD code = static_cast<DWORD>(-1);
  if (::WaitForSingleObject(program.Get(), 60000) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(program.Get(), &code);
  } else {
    ::TerminateProcess(program.Get(), 99);
  }
  EXPECT_EQ(code, 0u);
  // Ending always saves, with Auto Save or without.
  EXPECT_EQ(Contents(folder.File("tarvo.cfg")).substr(0, 4), std::string("TVO\0", 4));
}

TEST(Program, ASilentRunEndsByItselfAfterARecoveryADamagedOrAnUnreadableSettingsFile) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/a", HttpScript::Page("<li>Fresh</li>"));
  ItemCollections items;
  Site& site = items.AddSite();
  site.Name = "Alpha";
  site.DataUrl = server.Url("/a");
  site.Template = "<li>%i</li>";
  site.HeadlineTemplate = "%1%";
  // The site is stored without headlines, so "Fresh" in a saved file can only have come from the
  // server during the run.
  const std::string whole = WriteSettingsFile(items);
  enum class Start { LeftBackup, Damaged, Unreadable };
  const struct {
    const char* name;
    Start start;
  } cases[] = {
      {"a left backup", Start::LeftBackup}, {"a damaged file", Start::Damaged}, {"a folder", Start::Unreadable}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    // One byte after the end of an otherwise whole file is enough to count as damage.
    const std::string settings = c.start == Start::Damaged ? whole + "\x01" : whole;
    if (c.start == Start::Unreadable) {
      ASSERT_TRUE(::CreateDirectoryA(folder.File("tarvo.cfg").c_str(), nullptr));
    } else {
      Store(folder.File("tarvo.cfg"), settings);
    }
    if (c.start == Start::LeftBackup) Store(folder.File("tarvo-bak.cfg"), "older settings");
    // The server outlives the loop and its list keeps growing, so each case compares with the
    // count before its own run.
    const std::size_t requests = server.Requests().size();

    // A box waiting for a click would keep it running past the bound.
    EXPECT_EQ(RunProgram(folder.path(), "/S"), 0);

    switch (c.start) {
      case Start::LeftBackup:
        EXPECT_EQ(Contents(folder.File("tarvo.cfg.bak")), settings);
        EXPECT_EQ(Contents(folder.File("tarvo-bak.cfg.bak")), "older settings");
        break;
      // The damaged file is kept unchanged under a new name, and the checks after the switch still
      // expect its site to be requested.
      case Start::Damaged: EXPECT_EQ(Contents(folder.File("tarvo.cfg.damaged")), settings); break;
      case Start::Unreadable:
        EXPECT_EQ(::GetFileAttributesA(folder.File("tarvo.cfg").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
                  static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
        EXPECT_EQ(server.Requests().size(), requests);
        // Goes on with the for loop, past the checks below: without settings there is no site to
        // request and no file to find "Fresh" in.
        continue;
    }
    EXPECT_EQ(server.Requests().size(), requests + 1);
    EXPECT_NE(Contents(folder.File("tarvo.cfg")).find("Fresh"), std::string::npos);
    EXPECT_EQ(Contents(folder.File("tarvo-bak.cfg")), "<missing>");
  }
}

namespace {

// The message box of |process| whose text starts with |start|, or null.
HWND BoxOf(DWORD process, const std::string& start) {
  struct Search {
    DWORD process;
    const std::string& start;
    HWND found;
  } search{process, start, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        char name[16] = {};
        ::GetClassNameA(window, name, sizeof name);
        // A message box holds its text in a static control with the ID 0xFFFF. For windows without
        // one the buffer stays empty.
        char text[1024] = {};
        ::GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
        // rfind with position 0 can match only at the very beginning, which makes it a test for
        // the prefix.
        if (owner != s->process || lstrcmpA(name, "#32770") != 0 || !::IsWindowVisible(window) ||
            std::string(text).rfind(s->start, 0) != 0) {
          return TRUE;
        }
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

TEST(Program, ASettingsFileThatCannotBeReadIsSaidAtStartAndExitAsksBeforeEnding) {
  TestFolder folder;
  // A folder under the settings file's name can be neither read nor overwritten as a file, so both
  // loading and saving fail.
  ASSERT_TRUE(::CreateDirectoryA(folder.File("tarvo.cfg").c_str(), nullptr));
  std::string command_line = "\"" + ProgramPath() + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder.path().c_str(), &startup, &process));
  ::CloseHandle(process.hThread);
  char full[MAX_PATH];
  const DWORD length = ::GetFullPathNameA(folder.File("tarvo.cfg").c_str(), MAX_PATH, full, nullptr);
  // The part both messages share. "be read: " is added for the box at the start and "be saved: "
  // for the one at Exit, so neither can be taken for the other.
  const std::string named = "The settings file '" + std::string(full, length) + "' could not ";

  HWND box = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (box = BoxOf(process.dwProcessId, named + "be read: ")) != nullptr; }))
      << "no message at start";
  // Posted, so the test does not wait for the other process to handle the click.
  if (box != nullptr) ::PostMessageA(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  HWND window = nullptr;
  EXPECT_TRUE(WaitFor([&] {
    window = WindowOf(process.dwProcessId, "Tarvo");
    return window != nullptr && ::IsWindowVisible(window);
  })) << "no main window";
  if (window != nullptr) ::PostMessageA(window, WM_COMMAND, 40003, 0);  // File > Exit
  EXPECT_TRUE(WaitFor([&] { return (box = BoxOf(process.dwProcessId, named + "be saved: ")) != nullptr; }))
      << "Exit did not ask";
  if (box != nullptr) ::PostMessageA(::GetDlgItem(box, IDYES), BM_CLICK, 0, 0);

  DWORD code = static_cast<DWORD>(-1);
  if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(process.hProcess, &code);
  } else {
    ::TerminateProcess(process.hProcess, 99);
  }
  ::CloseHandle(process.hProcess);
  EXPECT_EQ(code, 0u);
  // Ending after the Yes must leave the folder where it was.
  EXPECT_NE(::GetFileAttributesA(folder.File("tarvo.cfg").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}
