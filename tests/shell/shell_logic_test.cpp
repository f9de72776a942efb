/*
 * Checks the shell's small decisions by comparing what a function returns with a table of expected
 * values: which switches a command line holds, which items a menu gets, what may be opened for a
 * path or an output file, and what goes into a tray icon record. No window is made. The menu test
 * needs one real popup menu, which it creates, reuses for each case and destroys; the tray test
 * passes made-up handles, because only the filled record is read back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource.h"
#include "shell/command_line_switches.h"
#include "shell/item_menu.h"
#include "shell/shell_targets.h"
#include "documents/output_file.h"
#include "shell/tray_icon.h"
#include "tests/shell/gui_helpers.h"

TEST(CommandLineSwitches, OnlyTheFirstLetterAfterASlashCountsInEitherCase) {
  struct Case {
    const char* line;
    bool mark_read, silent;
  };
  // A slash takes the very next character as its letter, whatever that is: in "//S" the second
  // slash is used up by the first, and in "/ S" the space is, so neither S counts. The slash need
  // not begin a word, as "x/sy" shows.
  const Case cases[] = {
      {"", false, false},        {"/S", false, true},       {"/s", false, true},   {"/silent", false, true},
      {"/R", true, false},       {"/read /S", true, true},  {"/X", false, false},  {"/", false, false},
      {"/R /", true, false},     {"x/sy", false, true},     {"//S", false, false}, {"/ S", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const CommandLineSwitches switches = ScanSwitches(c.line);
    EXPECT_EQ(switches.MarkRead, c.mark_read);
    EXPECT_EQ(switches.Silent, c.silent);
  }
}

TEST(ItemMenu, EditAndRightClickMenusFollowTheListAndTheSelection) {
  // Each string is a caption, a bar and the command number, the form in which MenuItems is
  // compared here. Get and Make share number 40014: one command whose caption depends on the list.
  const std::string New = "&New|40011", Remove = "&Remove...|40012", Export = "Ex&port...|40006";
  const std::string Get = "&Get|40014", Make = "&Make|40014", View = "V&iew...|40029";
  const std::string CheckAll = "Check A&ll Sites|40010", Abort = "&Abort|40015", Properties = "&Properties...|40013";
  constexpr ItemList S = ItemList::Sites, O = ItemList::OutputFiles, T = ItemList::Templates;
  struct Case {
    ItemList list;
    int selected;
    bool edit;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases = {
      {S, 0, true, {New, "-", CheckAll, Abort}},
      {O, 0, true, {New, "-", CheckAll, Abort}},
      {T, 0, true, {New, "-", CheckAll, Abort}},
      {S, 1, true, {Remove, Export, "-", Get, CheckAll, Abort, "-", Properties}},
      {S, 2, true, {Remove, Export, "-", Get, CheckAll, Abort}},
      {O, 1, true, {Remove, Export, "-", Make, View, CheckAll, Abort, "-", Properties}},
      {O, 3, true, {Remove, Export, "-", Make, View, CheckAll, Abort}},
      {T, 1, true, {Remove, Export, "-", CheckAll, Abort, "-", Properties}},
      {T, 2, true, {Remove, Export, "-", CheckAll, Abort}},
      {S, 0, false, {New}},
      {T, 0, false, {New}},
      {S, 1, false, {Remove, Export, "-", "*" + Get, View, "-", Properties}},
      {S, 2, false, {Remove, Export, "-", "*" + Get, View}},
      {O, 1, false, {Remove, Export, "-", Make, "*" + View, "-", Properties}},
      {T, 1, false, {Remove, Export, "-", Properties}},
      {T, 2, false, {Remove, Export}},
  };
  // The extra item is there to be removed: if the first build kept it, the first case would
  // already fail.
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuA(menu, MF_STRING, 1, "left over");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "list " << static_cast<int>(c.list) << ", " << c.selected << " selected, "
                                    << (c.edit ? "Edit menu" : "right-click menu"));
    // The same menu each time, as the right-click menu is: nothing of the last build stays.
    EXPECT_EQ(gui_test::MenuItems(BuildItemMenu(menu, c.selected, c.list, c.edit)), c.items);
  }
  ::DestroyMenu(menu);
}

// A site's link is opened only when it is a web address (IsWebAddress, tested with the
// other rules of an address).
TEST(ShellTargets, ADocumentIsOpenedOnlyWhenItNamesNoProgram) {
  // Windows drops dots and spaces from the end of a file name, so "run.cmd." would still start
  // run.cmd.
  for (const char* path : {"news.exe", "C:\\out\\NEWS.BAT", "a.html.lnk", "x.url", "run.cmd.", "evil.hta  ", "s.js"}) {
    EXPECT_TRUE(IsProgramPath(path)) << path;
  }
  // Only the ending of the last path part counts; an .exe in a folder's name does not make the
  // page in it a program.
  for (const char* path :
       {"news.html", "news.htm", "C:\\x.exe\\news.html", "news", "", "dir.exe/page.txt", "a.xhtml"}) {
    EXPECT_FALSE(IsProgramPath(path)) << path;
  }
  const struct {
    const char* file;
    const char* opened;
  } outputs[] = {
      {"C:\\out\\news.html", "C:\\out\\news.html"},
      {"news.exe", ""},
      {"C:\\out\\%{site}.html", "C:\\out"},
      {"feeds/%{site}/index.xml", "feeds"},
      {"%{site}.xml", "."},
      {"%{site}.exe", "."},  // never a document opened: the folder
  };
  for (const auto& output : outputs) {
    OutputFile file;
    // A file name with a placeholder has no single document, so the folder in front of the
    // placeholder is expected, or "." when there is none.
    file.File = output.file;
    EXPECT_EQ(OutputFileTarget(file), output.opened) << output.file;
  }
}

TEST(TrayIcon, TheRecordIsTheFirstVersionAndTheTipIsCutTo63Characters) {
  const std::string tip(100, 'x');
  const NOTIFYICONDATAA record =
      TrayIconRecord(reinterpret_cast<HWND>(1), 1000, reinterpret_cast<HICON>(2), tip.c_str(), WM_USER + 20);
  // The first record version has room for 64 tip bytes, the closing null among them, which leaves
  // 63 of the 100.
  EXPECT_EQ(record.cbSize, NOTIFYICONDATAA_V1_SIZE);
  EXPECT_EQ(record.uID, 1000u);
  EXPECT_EQ(record.uFlags, static_cast<UINT>(NIF_ICON | NIF_TIP | NIF_MESSAGE));
  EXPECT_EQ(std::string(record.szTip), std::string(63, 'x'));
  // A progress update leaves the callback alone, and gives no icon when it has none.
  const NOTIFYICONDATAA progress = TrayIconRecord(nullptr, 1000, nullptr, "Ready", 0);
  EXPECT_EQ(progress.uFlags, static_cast<UINT>(NIF_TIP));
}
