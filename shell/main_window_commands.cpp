/*
 * Carries out the commands that arrive as WM_COMMAND: OnCommand picks the action by id and then
 * gives the keyboard back to the list. Commands on items read the selection from the list and pass
 * the items to the ItemListKind of the list on show, so the same methods serve sites, output files
 * and templates. The rows point at items that the collections own, so a row must go before its
 * item is destroyed. Edits, the options dialog and opening from the tray end with a save when
 * AutoSave is on.
 */
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/site_column.h"
#include "persistence/item_file.h"
#include "resources/resource.h"
#include "shell/item_menu.h"
#include "shell/main_window.h"
#include "shell/resource_text.h"
#include "shell/shell_targets.h"

ItemCommandContext MainWindow::CommandContext() {
  return ItemCommandContext{hwnd_, collections_, dialogs_, queue_, completion_};
}

// In row order.
std::vector<ListViewItem*> MainWindow::SelectedItems() {
  // The pointers are gathered before a caller acts on them, so an action that changes the
  // selection cannot upset the walk. The search starts at -1, before the first row, and ends when
  // it gets -1 back.
  std::vector<ListViewItem*> items;
  for (int row = list_.GetNextItem(-1, LVNI_SELECTED); row != -1; row = list_.GetNextItem(row, LVNI_SELECTED)) {
    if (ListViewItem* item = list_.ItemAt(row)) items.push_back(item);
  }
  return items;
}

LRESULT MainWindow::OnCommand(WORD, WPARAM wparam, HWND) {
  const UINT command = LOWORD(wparam);
  switch (command) {
    case ID_TRAY_OPEN: OpenFromTray(); break;
    case ID_TRAY_EXIT:
    // Both ids share a case, but the one received is passed on so that Exit can post the same
    // command again.
    case ID_FILE_EXIT: Exit(command); break;
    case ID_FILE_LOAD: LoadSettings(); break;
    case ID_FILE_SAVE: SaveSettings(SaveMoment::Command); break;
    case ID_FILE_EXPORT: ExportSelected(); break;
    case ID_FILE_IMPORT: Import(); break;
    case ID_FILE_MARK_READ: MarkNewsRead(); break;
    case ID_FILE_OPTIONS: ShowOptions(); break;
    case ID_EDIT_CHECK_ALL: CheckAllSites(); break;
    case ID_EDIT_NEW: NewItem(); break;
    case ID_EDIT_REMOVE: RemoveSelected(); break;
    case ID_EDIT_PROPERTIES: EditSelected(); break;
    case ID_EDIT_GET: GetOrMakeSelected(); break;
    case ID_EDIT_ABORT: queue_.StopChecks(false); break;
    case ID_VIEW_STATUS_BAR: ToggleStatusBar(); break;
    case ID_VIEW_LARGE_ICONS: SetViewMode(Options::kViewLargeIcons); break;
    case ID_VIEW_SMALL_ICONS: SetViewMode(Options::kViewSmallIcons); break;
    case ID_VIEW_LIST: SetViewMode(Options::kViewList); break;
    case ID_VIEW_DETAILS: SetViewMode(Options::kViewDetails); break;
    case ID_VIEW_SITES: SwitchList(ItemList::Sites); break;
    case ID_VIEW_OUTPUT_FILES: SwitchList(ItemList::OutputFiles); break;
    case ID_VIEW_TEMPLATES: SwitchList(ItemList::Templates); break;
    case ID_HELP_ABOUT: dialogs_.ShowAboutBox(hwnd_); break;
    case ID_HELP_CONTENTS: help_.ShowContents(); break;
    case ID_HELP_INDEX: help_.ShowIndex(); break;
    case ID_HELP_SEARCH: help_.ShowSearch(); break;
    case ID_EDIT_VIEW: ViewSelected(); break;
    default: break;
  }
  FocusList();
  return 0;
}

LRESULT MainWindow::OnInitMenuPopup(HMENU menu, int index, BOOL is_system_menu) {
  if (is_system_menu) return 0;
  // The index is the popup's position in the menu bar, so these tests depend on the order of the
  // menus: 0 holds Export, 1 is the item menu, rebuilt at each opening for the current selection
  // and list.
  if (index == 0) {
    ::EnableMenuItem(::GetMenu(hwnd_), ID_FILE_EXPORT,
                     MF_BYCOMMAND | (list_.GetSelectedCount() > 0 ? MF_ENABLED : MF_GRAYED));
  } else if (index == 1) {
    BuildItemMenu(menu, list_.GetSelectedCount(), current_list_, true);
  }
  return 0;
}

void MainWindow::OpenFromTray() {
  // Comes first because notices_ and the balloons of collected alerts both ask SilentRun: from
  // here on they treat the run as one with a user present.
  completion_.SetSilentRun(false);
  ::ShowWindow(hwnd_, SW_SHOW);
  FocusList();
  if (options_.AutoSave) SaveSettings(SaveMoment::Automatic);
}

void MainWindow::Exit(UINT command) {
  // A modal dialog's loop must end before its owner goes: close it, then come back.
  if (CloseOpenDialog()) {
    ::PostMessageA(hwnd_, WM_COMMAND, command, 0);
    // The posted command is handled after this call has returned, when the dialog's loop has had
    // the chance to unwind.
    return;
  }
  std::string why;
  // Stays false when the save fails, so a user who answers No keeps a window that does not count
  // as saved.
  saved_for_exit_ = storage_.Save(&why);
  if (!saved_for_exit_) {
    const std::string file = SettingsFilePath();
    const UserNotice::Message question{kTitle, ResourceText(IDS_EXIT_ANYWAY_TEXT, {file, why}),
                                       ResourceText(IDS_SAVE_FAILED_BALLOON, {file, why}), UserNotice::Kind::Warning};
    // A silent run is ending: it asks nobody.
    if (!notices_.Ask(question, true)) return;
  }
  ::DestroyWindow(hwnd_);
}

void MainWindow::LoadSettings() {
  // The list's rows point at the items that the load destroys.
  list_.DeleteAllItems();
  LoadSettingsFile();
  // The load may have replaced the options as well as the items, so the timer, rows, view mode and
  // count are all set again from them.
  check_timer_.Set(options_.TimerEnabled, kCheckTimerPeriod);
  FillList();
  ApplyViewMode();
  ShowItemCount();
}

void MainWindow::MarkNewsRead() {
  collections_.MarkAllNewsRead();
  const int rows = list_.GetItemCount();
  // The documents showed those headlines as new.
  WriteOutputsNow();
  if (current_list_ != ItemList::Sites) return;
  for (int row = 0; row < rows; ++row) list_.RefreshCell(row, ColumnIndex(SiteColumn::UnreadHeadlines));
}

void MainWindow::CheckAllSites() {
  auto sites = collections_.Sites();
  // A site whose server asked to wait is passed over; Get asks it all the same.
  for (auto& site : *sites) queue_.Enqueue(*site, &completion_, CheckQueue::Deferred::PassOver);
}

void MainWindow::NewItem() {
  list_.AddItem(&Kind().AddNew(collections_));
  ShowItemCount();
}

void MainWindow::RemoveSelected() {
  if (list_.GetSelectedCount() == 0) return;
  // Nothing is removed unasked, so a silent run answers No and needs no balloon.
  if (!notices_.Ask({"Confirm Delete", "Are you sure you want to remove the selected item(s)?", "",
                     UserNotice::Kind::Question},
                    false)) {
    return;
  }
  // Each search starts again at -1 because deleting a row moves the later ones up. With rows 1 and
  // 2 selected, deleting 1 turns the old 2 into row 1, and a search after row 1 would miss it.
  for (int row = list_.GetNextItem(-1, LVNI_SELECTED); row != -1; row = list_.GetNextItem(-1, LVNI_SELECTED)) {
    // The item is fetched while the row still exists, and the row is deleted before Remove, so no
    // row is left pointing at a removed item.
    ListViewItem* item = list_.ItemAt(row);
    list_.DeleteItem(row);
    if (item != nullptr) Kind().Remove(collections_, *item);
  }
  ShowItemCount();
}

void MainWindow::EditSelected() {
  if (list_.GetSelectedCount() != 1) return;
  const int row = list_.GetNextItem(-1, LVNI_SELECTED);
  ListViewItem* item = list_.ItemAt(row);
  // When Edit returns false, nothing is redrawn or saved.
  if (item == nullptr || !Kind().Edit(CommandContext(), *item)) return;
  for (const int column : Kind().EditedColumns()) list_.RefreshCell(row, column);
  if (options_.AutoSave) SaveSettings(SaveMoment::Automatic);
}

void MainWindow::GetOrMakeSelected() {
  for (ListViewItem* item : SelectedItems()) Kind().GetOrMake(CommandContext(), *item);
}

void MainWindow::ViewSelected() {
  for (ListViewItem* item : SelectedItems()) Kind().View(CommandContext(), *item);
}

void MainWindow::ActivateSelected() {
  for (ListViewItem* item : SelectedItems()) Kind().Activate(CommandContext(), *item);
}

void MainWindow::ShowContextMenu() {
  BuildItemMenu(context_menu_.Get(), list_.GetSelectedCount(), current_list_, false);
  // The menu opens at the mouse pointer. With no flags set, TrackPopupMenu sends the choice to
  // this window as WM_COMMAND, so it goes through OnCommand like a menu bar command.
  POINT at{};
  ::GetCursorPos(&at);
  ::TrackPopupMenu(context_menu_.Get(), 0, at.x, at.y, 0, hwnd_, nullptr);
}

void MainWindow::ExportSelected() {
  if (list_.GetSelectedCount() == 0) return;
  std::string path;
  if (!dialogs_.ChooseExportFile(hwnd_, path)) return;
  Kind().Export(collections_, SelectedItems(), path);
}

void MainWindow::Import() {
  std::string path;
  if (!dialogs_.ChooseImportFile(hwnd_, path)) return;
  // The list's rows stay valid: importing only appends.
  std::string why;
  const ImportResult result = ImportItems(collections_, path, &why);
  // Refreshed before the result is looked at, since a damaged file still adds the items that
  // precede the damage.
  FillList();
  ShowItemCount();
  std::string message;
  switch (result) {
    case ImportResult::Imported: return;
    case ImportResult::Damaged:
      message = "The item file '" + path + "' is damaged: only the items before the damage were imported.";
      break;
    case ImportResult::NotItemFile:
      message = "The file '" + path + "' is not a Tarvo item file. Nothing was imported.";
      break;
    case ImportResult::Unreadable:
      message = "The file '" + path + "' could not be read (" + why + "). Nothing was imported.";
      break;
  }
  notices_.Tell({kTitle, message, message, UserNotice::Kind::Warning});
}

void MainWindow::ShowOptions() {
  // The dialog works on a copy, so the data lock is held only for the two assignments. Holding it
  // while the dialog is open would block the check worker, which reads the options under the same
  // lock.
  Options edited;
  {
    std::lock_guard<std::recursive_mutex> lock(collections_.DataLock());
    edited = options_;
  }
  dialogs_.ShowOptionsDialog(hwnd_, edited);
  {
    std::lock_guard<std::recursive_mutex> lock(collections_.DataLock());
    options_ = edited;
  }
  check_timer_.Set(options_.TimerEnabled, kCheckTimerPeriod);
  if (options_.AutoSave) SaveSettings(SaveMoment::Automatic);
}

void MainWindow::SetViewMode(int mode) {
  {
    // The lock covers just the assignment, which the worker must not read halfway. ApplyViewMode
    // takes no mode, so the option has to be set before the call.
    std::lock_guard<std::recursive_mutex> lock(collections_.DataLock());
    options_.ViewMode = mode;
  }
  ApplyViewMode();
}
