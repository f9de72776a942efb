#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/legacy_text.h"
#include "documents/document_writer.h"
#include "persistence/item_file.h"
#include "resources/resource.h"
#include "shell/item_menu.h"
#include "shell/main_window.h"
#include "shell/shell_targets.h"

namespace {

constexpr int kCheckTimerPeriod = 1000;

// The items of the selected rows, in row order.
std::vector<ListViewItem*> SelectedItems(ListView& list) {
  std::vector<ListViewItem*> items;
  for (int row = list.GetNextItem(-1, LVNI_SELECTED); row != -1; row = list.GetNextItem(row, LVNI_SELECTED)) {
    if (ListViewItem* item = list.ItemAt(row)) items.push_back(item);
  }
  return items;
}

template <typename T>
std::vector<const T*> SelectedAs(ListView& list) {
  std::vector<const T*> chosen;
  for (ListViewItem* item : SelectedItems(list)) {
    if (const auto* typed = dynamic_cast<const T*>(item)) chosen.push_back(typed);
  }
  return chosen;
}

void OpenWithShell(HWND owner, const std::string& target) {
  // A path or address stored in the legacy code page names what it named when stored.
  ::ShellExecuteA(owner, "open", LegacyTextAsUtf8(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

LRESULT MainWindow::OnCommand(WORD, WPARAM wparam, HWND) {
  const UINT command = LOWORD(wparam);
  switch (command) {
    case ID_TRAY_OPEN: OpenFromTray(); break;
    case ID_TRAY_EXIT:
    case ID_FILE_EXIT: Exit(command); break;
    case ID_FILE_LOAD: LoadSettings(); break;
    case ID_FILE_SAVE: storage_.Save(); break;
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
    case ID_VIEW_LARGE_ICONS: SetViewMode(0); break;
    case ID_VIEW_SMALL_ICONS: SetViewMode(2); break;
    case ID_VIEW_LIST: SetViewMode(3); break;
    case ID_VIEW_DETAILS: SetViewMode(1); break;
    case ID_VIEW_SITES: SwitchList(kSites); break;
    case ID_VIEW_OUTPUT_FILES: SwitchList(kOutputFiles); break;
    case ID_VIEW_TEMPLATES: SwitchList(kTemplates); break;
    case ID_HELP_ABOUT: dialogs_.ShowAboutBox(hwnd_); break;
    case ID_HELP_CONTENTS: help_.ShowContents(); break;
    case ID_HELP_INDEX: help_.ShowIndex(); break;
    case ID_HELP_SEARCH: help_.ShowSearch(); break;
    case ID_EDIT_VIEW: ViewSelected(); break;
    default: break;
  }
  return 0;
}

LRESULT MainWindow::OnInitMenuPopup(HMENU menu, int index, BOOL is_system_menu) {
  if (is_system_menu) return 0;
  if (index == 0) {
    ::EnableMenuItem(::GetMenu(hwnd_), ID_FILE_EXPORT,
                     MF_BYCOMMAND | (list_.GetSelectedCount() > 0 ? MF_ENABLED : MF_GRAYED));
  } else if (index == 1) {
    BuildItemMenu(menu, list_.GetSelectedCount(), current_list_, true);
  }
  return 0;
}

void MainWindow::OpenFromTray() {
  completion_.SetSilentRun(false);
  ::ShowWindow(hwnd_, SW_SHOW);
  if (options_.AutoSave) storage_.Save();
}

void MainWindow::Exit(UINT command) {
  // A modal dialog's loop must end before its owner goes: close it, then come back.
  if (CloseOpenDialog()) {
    ::PostMessageA(hwnd_, WM_COMMAND, command, 0);
    return;
  }
  ::DestroyWindow(hwnd_);
}

void MainWindow::LoadSettings() {
  // The list's rows point at the items that the load destroys.
  list_.DeleteAllItems();
  storage_.Load();
  check_timer_.Set(options_.TimerEnabled, kCheckTimerPeriod);
  FillList();
  ApplyViewMode();
  ShowItemCount();
}

void MainWindow::MarkNewsRead() {
  collections_.MarkAllNewsRead();
  const int rows = list_.GetItemCount();
  for (int row = 0; row < rows; ++row) list_.RefreshCell(row, 3);
}

void MainWindow::CheckAllSites() {
  auto sites = collections_.Sites();
  for (auto& site : *sites) queue_.Enqueue(*site, &completion_);
}

void MainWindow::NewItem() {
  switch (current_list_) {
    case kSites: {
      auto sites = collections_.Sites();
      list_.AddItem(&collections_.AddSite());
      break;
    }
    case kOutputFiles: list_.AddItem(&collections_.AddOutputFile()); break;
    default: list_.AddItem(&collections_.AddTemplate()); break;
  }
  ShowItemCount();
}

void MainWindow::RemoveSelected() {
  if (list_.GetSelectedCount() == 0) return;
  if (::MessageBoxA(hwnd_, "Are you sure you want to remove the selected item(s)?", "Confirm Delete",
                    MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return;
  }
  for (int row = list_.GetNextItem(-1, LVNI_SELECTED); row != -1; row = list_.GetNextItem(-1, LVNI_SELECTED)) {
    ListViewItem* item = list_.ItemAt(row);
    if (const auto* site = dynamic_cast<const Site*>(item)) {
      auto sites = collections_.Sites();
      list_.DeleteItem(row);
      collections_.RemoveSite(site);
    } else if (const auto* file = dynamic_cast<const OutputFile*>(item)) {
      list_.DeleteItem(row);
      collections_.RemoveOutputFile(file);
    } else if (const auto* document_template = dynamic_cast<const DocumentTemplate*>(item)) {
      list_.DeleteItem(row);
      collections_.RemoveTemplate(document_template);
    } else {
      list_.DeleteItem(row);
    }
  }
  ShowItemCount();
}

void MainWindow::EditSelected() {
  if (list_.GetSelectedCount() != 1) return;
  const int row = list_.GetNextItem(-1, LVNI_SELECTED);
  ListViewItem* item = list_.ItemAt(row);
  if (auto* site = dynamic_cast<Site*>(item)) {
    std::unique_ptr<Site> copy = collections_.CopySiteForEditing(*site);
    if (dialogs_.ShowSiteDialog(hwnd_, *copy)) {
      collections_.ApplyEditedSite(*site, *copy);
      list_.RefreshCell(row, 0);
      list_.RefreshCell(row, 1);
    }
  } else if (auto* file = dynamic_cast<OutputFile*>(item)) {
    dialogs_.ShowOutputFileDialog(hwnd_, *file, collections_.Templates());
    list_.RefreshCell(row, 0);
    list_.RefreshCell(row, 1);
  } else if (auto* document_template = dynamic_cast<DocumentTemplate*>(item)) {
    dialogs_.ShowTemplateDialog(hwnd_, *document_template);
    list_.RefreshCell(row, 0);
  } else {
    return;
  }
  if (options_.AutoSave) storage_.Save();
}

void MainWindow::GetOrMakeSelected() {
  for (ListViewItem* item : SelectedItems(list_)) {
    if (auto* site = dynamic_cast<Site*>(item)) {
      std::lock_guard<std::recursive_mutex> lock(collections_.DataLock());
      queue_.Enqueue(*site, &completion_);
    } else if (auto* file = dynamic_cast<OutputFile*>(item)) {
      WriteDocument(*file, collections_);
    }
  }
}

void MainWindow::ViewSelected() {
  for (ListViewItem* item : SelectedItems(list_)) {
    if (const auto* site = dynamic_cast<const Site*>(item)) {
      if (IsWebAddress(site->LinkUrl)) OpenWithShell(hwnd_, site->LinkUrl);
    } else if (const auto* file = dynamic_cast<const OutputFile*>(item)) {
      if (!IsProgramPath(file->File)) OpenWithShell(hwnd_, file->File);
    }
  }
}

void MainWindow::ActivateSelected() {
  for (ListViewItem* item : SelectedItems(list_)) {
    if (auto* site = dynamic_cast<Site*>(item)) {
      std::lock_guard<std::recursive_mutex> lock(collections_.DataLock());
      queue_.Enqueue(*site, &completion_);
    } else if (const auto* file = dynamic_cast<const OutputFile*>(item)) {
      if (!IsProgramPath(file->File)) OpenWithShell(hwnd_, file->File);
    }
  }
}

void MainWindow::ShowContextMenu() {
  BuildItemMenu(context_menu_, list_.GetSelectedCount(), current_list_, false);
  POINT at{};
  ::GetCursorPos(&at);
  ::TrackPopupMenu(context_menu_, 0, at.x, at.y, 0, hwnd_, nullptr);
}

void MainWindow::ExportSelected() {
  if (list_.GetSelectedCount() == 0) return;
  std::string path;
  if (!dialogs_.ChooseExportFile(hwnd_, path)) return;
  switch (current_list_) {
    case kSites: ExportSites(collections_, SelectedAs<Site>(list_), path); break;
    case kOutputFiles: ExportOutputFiles(collections_, SelectedAs<OutputFile>(list_), path); break;
    default: ExportTemplates(collections_, SelectedAs<DocumentTemplate>(list_), path); break;
  }
}

void MainWindow::Import() {
  std::string path;
  if (!dialogs_.ChooseImportFile(hwnd_, path)) return;
  // The list's rows stay valid: importing only appends.
  std::string why;
  const ImportResult result = ImportItems(collections_, path, &why);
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
  ::MessageBoxA(hwnd_, message.c_str(), kTitle, MB_ICONWARNING | MB_OK);
}

void MainWindow::ShowOptions() {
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
  if (options_.AutoSave) storage_.Save();
}

void MainWindow::SetViewMode(int mode) {
  {
    std::lock_guard<std::recursive_mutex> lock(collections_.DataLock());
    options_.ViewMode = mode;
  }
  ApplyViewMode();
}
