/*
 * Runs the main window: builds its controls, routes messages and notifications to the list, the
 * check queue, the tray icon and the settings, and takes it all down at the end. The current list
 * selects the kind object that supplies columns and rows. Finishing checks report through hooks
 * that post messages, so the controls are updated when the window reads those messages, and a site
 * travels as its id, not as a pointer. Data that checks change is read under the recursive data
 * lock of collections_.
 */
#include "shell/main_window.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "base/legacy_text.h"
#include "base/utf8.h"
#include "documents/document_writer.h"
#include "engine/headline_bookkeeping.h"
#include "engine/site_column.h"
#include "files/scratch_files.h"
#include "resources/resource.h"
#include "shell/command_line_switches.h"
#include "shell/tray_icon.h"

namespace {

// By view mode.
constexpr UINT kViewCommands[4] = {ID_VIEW_LARGE_ICONS, ID_VIEW_DETAILS, ID_VIEW_SMALL_ICONS, ID_VIEW_LIST};
// The view mode is used directly as an index into kViewCommands, so the table's order depends on
// these values.
static_assert(Options::kViewLargeIcons == 0 && Options::kViewDetails == 1 && Options::kViewSmallIcons == 2 &&
              Options::kViewList == 3);

// By list: the View menu's commands are in the order of the lists.
constexpr UINT ListCommand(ItemList list) { return ID_VIEW_SITES + static_cast<UINT>(list); }
// ListCommand adds the enum value to ID_VIEW_SITES, so the three ids must be consecutive:
// Templates has the value 2 and must be ID_VIEW_SITES + 2.
static_assert(ListCommand(ItemList::OutputFiles) == ID_VIEW_OUTPUT_FILES &&
              ListCommand(ItemList::Templates) == ID_VIEW_TEMPLATES);

// A site's id crosses the message queue in two halves, whatever the width of WPARAM.
constexpr unsigned kIdHalfBits = 32;
WPARAM HighHalf(SiteId id) { return static_cast<WPARAM>(static_cast<std::uint32_t>(id >> kIdHalfBits)); }
LPARAM LowHalf(SiteId id) { return static_cast<LPARAM>(static_cast<std::uint32_t>(id)); }
// The id 0x0000000500000007 is sent as 5 and 7 and comes back as (5 << 32) | 7. Going through
// unsigned types keeps a low half with its top bit set, such as 0x80000000, from being
// sign-extended over the high half.
SiteId Joined(WPARAM high, LPARAM low) {
  return (static_cast<SiteId>(static_cast<std::uint32_t>(high)) << kIdHalfBits) |
         static_cast<std::uint32_t>(static_cast<std::uintptr_t>(low));
}

TBBUTTON Button(int image, int command, BYTE style, BYTE state = TBSTATE_ENABLED) {
  TBBUTTON button{};
  button.iBitmap = image;
  button.idCommand = command;
  button.fsState = state;
  button.fsStyle = style;
  return button;
}

// For a separator the toolbar reads iBitmap as a width, not as an image index.
TBBUTTON Separator() { return Button(0, 0, TBSTYLE_SEP); }

// "tarvo.chm" beside the program, which need not be the current directory.
std::string HelpFilePath() {
  char module[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, module, MAX_PATH);
  // The call returns 0 on failure and MAX_PATH when the path was cut off. Either leaves |path|
  // empty, and the result is then the bare file name without a folder.
  std::string path(module, length > 0 && length < MAX_PATH ? length : 0);
  const std::size_t slash = path.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "tarvo.chm";
}

}  // namespace

// Members are initialised in the order of their declarations, whatever the order here, so
// collections_ must be declared ahead of queue_, whose initialiser calls DataLock() on it.
MainWindow::MainWindow(DialogSeams& dialogs, SettingsPaths settings, std::unique_ptr<OptionStore> option_store)
    : dialogs_(dialogs),
      option_store_(std::move(option_store)),
      storage_(collections_, options_, *option_store_, notice_, std::move(settings)),
      completion_(collections_, status_, hooks_, commands_),
      queue_(collections_.DataLock()) {}

MainWindow::~MainWindow() = default;

void MainWindow::FillClassRecord(HINSTANCE instance) {
  WNDCLASSA& record = ClassRecord();
  record.style = CS_HREDRAW | CS_VREDRAW;
  record.cbClsExtra = 0;
  record.cbWndExtra = 0;
  record.hInstance = instance;
  record.hIcon = static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(IDI_APPLICATION_ICON), IMAGE_ICON,
                                                 SmallIconSize(), SmallIconSize(), LR_DEFAULTCOLOR));
  record.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  // Without a brush Windows does not erase the client area. The toolbar, list and status bar cover
  // it, and erasing it first would make them flicker on resizing.
  record.hbrBackground = nullptr;
  record.lpszMenuName = MAKEINTRESOURCEA(IDR_MAIN_MENU);
  record.lpszClassName = kClassName;
}

void MainWindow::LoadIcons() {
  const HINSTANCE instance = ::GetModuleHandleA(nullptr);
  for (std::size_t i = 0; i < icons_.size(); ++i) {
    // Icon ids run on from IDI_IDLE in the order of icons_, and Icon() picks by IndexOf(state).
    // The resource ids and the state indices must therefore stay in the same order.
    const int id = TrayIconResource(IDI_IDLE + static_cast<int>(i), SmallIconSize());
    icons_[i].Reset(static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_ICON, SmallIconSize(),
                                                    SmallIconSize(), LR_DEFAULTCOLOR)));
  }
}

// A state whose index lies past the array gives null instead of a read beyond its end.
HICON MainWindow::Icon(CheckState state) const {
  const std::size_t index = IndexOf(state);
  return index < icons_.size() ? icons_[index].Get() : nullptr;
}

// Found by position, counted from 0, so View must stay the third menu of the bar. A menu inserted
// before it would shift every caller to the wrong one.
HMENU MainWindow::ViewMenu() const { return ::GetSubMenu(::GetMenu(hwnd_), 2); }

// The order of steps matters. Settings are loaded before the list is filled and the timer is set;
// the list and toolbar exist before ApplyViewMode, which sends messages to both; the status bar
// exists before ShowItemCount writes to it. A null |data| counts as an empty command line and a
// normal showing.
LRESULT MainWindow::OnCreate(void* data) {
  const auto* creation = static_cast<const CreationData*>(data);
  const CommandLineSwitches switches = ScanSwitches(creation != nullptr ? creation->CommandLine.c_str() : "");
  completion_.SetSilentRun(switches.Silent);
  notices_.SetOwner(hwnd_);
  LoadIcons();

  context_menu_.Reset(::CreatePopupMenu());
  tray_menu_resource_.Reset(::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_TRAY_MENU)));
  // TrackPopupMenu needs a popup, not the menu bar that LoadMenuA returns. The submenu is
  // destroyed along with the resource menu, so it has no owner of its own.
  tray_menu_ = ::GetSubMenu(tray_menu_resource_.Get(), 0);
  ::SetMenuDefaultItem(tray_menu_, ID_TRAY_OPEN, FALSE);
  ::CheckMenuItem(ViewMenu(), ID_VIEW_STATUS_BAR, MF_BYCOMMAND | MF_CHECKED);
  ::CheckMenuRadioItem(ViewMenu(), ID_VIEW_SITES, ID_VIEW_TEMPLATES, ID_VIEW_SITES, MF_BYCOMMAND);

  const LoadResult loaded = LoadSettingsFile();
  // The files of earlier starts' after-check commands, which have had a day to read them.
  SweepOldHeadlinesFiles(UserScratchFolder());
  // Has to follow the load, which brings in the sites, and comes before the list is filled from
  // them.
  if (switches.MarkRead) collections_.MarkAllNewsRead();

  const HINSTANCE instance = ::GetModuleHandleA(nullptr);
  // 16 here and 32 below are the widths of one picture in the strip; the height comes from the
  // bitmap. CLR_DEFAULT makes the colour of the top left pixel transparent.
  small_images_.Reset(::ImageList_LoadImageA(instance, MAKEINTRESOURCEA(IDB_SMALL_ITEMS), 16, 0, CLR_DEFAULT,
                                             IMAGE_BITMAP, LR_DEFAULTCOLOR));
  large_images_.Reset(::ImageList_LoadImageA(instance, MAKEINTRESOURCEA(IDB_LARGE_ITEMS), 32, 0, CLR_DEFAULT,
                                             IMAGE_BITMAP, LR_DEFAULTCOLOR));
  // This window owns the image lists; a list without this style would destroy them a
  // second time.
  list_.Create(WS_EX_CLIENTEDGE,
               WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE | LVS_SHAREIMAGELISTS, -100,
               -100, 10, 10, hwnd_, IDC_ITEM_LIST, instance, nullptr);
  list_.SetImageList(small_images_.Get(), LVSIL_SMALL);
  list_.SetImageList(large_images_.Get(), LVSIL_NORMAL);
  PrepareHealthDisplay();

  current_list_ = ItemList::Sites;
  SetupColumns();
  FillList();

  // Check-group buttons next to each other exclude one another, so the separator keeps the three
  // lists and the four view modes as two groups. The buttons that start checked match the Sites
  // list and the details style the list was created with. Each command id is also the id of the
  // button's tooltip string, see OnNotify.
  const TBBUTTON buttons[] = {
      Button(TOOLBAR_IMAGE_NEW, ID_EDIT_NEW, TBSTYLE_BUTTON),
      Button(TOOLBAR_IMAGE_REMOVE, ID_EDIT_REMOVE, TBSTYLE_BUTTON),
      Button(TOOLBAR_IMAGE_PROPERTIES, ID_EDIT_PROPERTIES, TBSTYLE_BUTTON),
      Separator(),
      Button(TOOLBAR_IMAGE_IMPORT, ID_FILE_IMPORT, TBSTYLE_BUTTON),
      Button(TOOLBAR_IMAGE_EXPORT, ID_FILE_EXPORT, TBSTYLE_BUTTON),
      Separator(),
      Button(TOOLBAR_IMAGE_MARK_READ, ID_FILE_MARK_READ, TBSTYLE_BUTTON),
      Button(TOOLBAR_IMAGE_CHECK_ALL, ID_EDIT_CHECK_ALL, TBSTYLE_BUTTON),
      Button(TOOLBAR_IMAGE_GET, ID_EDIT_GET, TBSTYLE_BUTTON),
      Button(TOOLBAR_IMAGE_ABORT, ID_EDIT_ABORT, TBSTYLE_BUTTON),
      Separator(),
      Button(TOOLBAR_IMAGE_SITES, ID_VIEW_SITES, TBSTYLE_CHECKGROUP, TBSTATE_ENABLED | TBSTATE_CHECKED),
      Button(TOOLBAR_IMAGE_OUTPUT_FILES, ID_VIEW_OUTPUT_FILES, TBSTYLE_CHECKGROUP),
      Button(TOOLBAR_IMAGE_TEMPLATES, ID_VIEW_TEMPLATES, TBSTYLE_CHECKGROUP),
      Separator(),
      Button(TOOLBAR_IMAGE_LARGE_ICONS, ID_VIEW_LARGE_ICONS, TBSTYLE_CHECKGROUP),
      Button(TOOLBAR_IMAGE_SMALL_ICONS, ID_VIEW_SMALL_ICONS, TBSTYLE_CHECKGROUP),
      Button(TOOLBAR_IMAGE_LIST, ID_VIEW_LIST, TBSTYLE_CHECKGROUP),
      Button(TOOLBAR_IMAGE_DETAILS, ID_VIEW_DETAILS, TBSTYLE_CHECKGROUP, TBSTATE_ENABLED | TBSTATE_CHECKED),
  };
  toolbar_.set_handle(::CreateToolbarEx(hwnd_, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP,
                                        IDC_TOOLBAR, TOOLBAR_IMAGE_COUNT, instance, IDB_TOOLBAR, buttons,
                                        static_cast<int>(std::size(buttons)), 16, 15, 16, 15, sizeof(TBBUTTON)));
  // Needs the toolbar as well as the list, because it also presses the button of the stored view
  // mode.
  ApplyViewMode();

  status_bar_.set_handle(::CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "Ready", hwnd_, IDC_STATUS_BAR));
  ::SendMessageA(status_bar_.handle(), SB_SIMPLE, FALSE, 0);
  // Part 0 ends 128 pixels from the left and shows the item count; -1 lets part 1, for the status
  // text, run to the right edge.
  int parts[2] = {128, -1};
  ::SendMessageA(status_bar_.handle(), SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  ::SendMessageA(status_bar_.handle(), SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("Ready"));
  ShowItemCount();
  dpi_scale_.Apply(WindowDpi(hwnd_), list_, toolbar_.handle(), status_bar_.handle());

  status_bar_visible_ = true;
  help_.SetPath(HelpFilePath());
  help_.SetOwner(hwnd_);
  check_timer_.Attach(hwnd_, kCheckTimerId);

  // The shell broadcasts this message when it creates the taskbar anew. Icons added before are
  // gone then, and OnMessage adds this one again.
  taskbar_created_message_ = ::RegisterWindowMessageA("TaskbarCreated");
  AddTrayIcon();

  // A normal run shows the window and sets the timer from the options. A silent run stays hidden,
  // leaves the timer alone and queues the sites once.
  if (!completion_.SilentRun()) {
    ::ShowWindow(hwnd_, creation != nullptr ? creation->ShowCommand : SW_SHOWNORMAL);
    FocusList();
    check_timer_.Set(options_.TimerEnabled, kCheckTimerPeriod);
  } else {
    // Held to the end of the block, so the data lock covers both the loop and the test for an
    // empty collection.
    auto sites = collections_.Sites();
    for (auto& site : *sites) queue_.Enqueue(*site, &completion_, CheckQueue::Deferred::PassOver);
    collecting_alerts_ = !sites->empty();
    // Nothing to check and nothing it may save: staying would hold up every later run.
    if (loaded == LoadResult::Unreadable) ::PostMessageA(hwnd_, kQuitMessage, 0, 0);
  }
  return 0;
}

LRESULT MainWindow::OnSize(int width, int height, WPARAM size_type) {
  // Kept for layouts that no WM_SIZE starts: after the status bar is toggled and after a change of
  // DPI.
  last_size_ = {width, height, static_cast<int>(size_type)};
  const LPARAM size = MAKELPARAM(width, height);
  ::SendMessageA(toolbar_.handle(), WM_SIZE, size_type, size);
  ::SendMessageA(status_bar_.handle(), WM_SIZE, size_type, size);
  // Both bars set their own height on WM_SIZE, so they are measured only after it was passed on.
  RECT toolbar{};
  RECT status{};
  ::GetWindowRect(toolbar_.handle(), &toolbar);
  ::GetWindowRect(status_bar_.handle(), &status);
  const int toolbar_height = toolbar.bottom - toolbar.top;
  // A hidden bar still has a rectangle, so its height must be taken as 0 explicitly. With a client
  // height of 400, a toolbar of 28 and a status bar of 20, the list gets 352, or 372 while the bar
  // is hidden.
  const int status_height = status_bar_visible_ ? status.bottom - status.top : 0;
  ::MoveWindow(list_.handle(), 0, toolbar_height, width, height - toolbar_height - status_height, TRUE);
  return 0;
}

LRESULT MainWindow::OnTimer(WPARAM timer_id) {
  // The data lock keeps the index naming a site until it is queued.
  auto sites = collections_.Sites();
  CheckTimerLogic::TickInputs inputs;
  inputs.TimerInterval = options_.TimerInterval;
  inputs.QueueIdle = queue_.IsIdle();
  inputs.SiteCount = static_cast<std::int32_t>(sites->size());
  inputs.Now = CheckTimerLogic::Clock::now();
  // Calendar time in seconds for IsDeferred, apart from inputs.Now, which is read from the timer
  // logic's own clock.
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  inputs.SiteAt = [&sites, now](std::int32_t index) {
    const Site& site = *(*sites)[static_cast<std::size_t>(index)];
    return CheckTimerLogic::SiteTiming{IsDeferred(site, now), site.LastRequested};
  };
  // At most one site is queued per tick. The test asks whether there is an answer at all, so index
  // 0 counts as a site like any other.
  if (const auto next = timer_logic_.OnTick(static_cast<unsigned>(timer_id), inputs)) {
    queue_.Enqueue(*(*sites)[static_cast<std::size_t>(*next)], &completion_);
  }
  return 0;
}

// The menus, icons and image lists go with the object, after the window.
LRESULT MainWindow::OnDestroy() {
  // When saved_for_exit_ is set, the settings are not saved a second time.
  if (!saved_for_exit_) SaveSettings(SaveMoment::Quiet);
  CloseOpenDialog();
  help_.Uninitialize();
  queue_.StopChecks(true);
  notices_.TrayIconRemoved();
  TrayIconDelete(hwnd_, kTrayIconId);
  check_timer_.Kill();
  ::PostQuitMessage(0);
  return 0;
}

// Closing the window only hides it: not passing SC_CLOSE to DefWindowProcA keeps WM_CLOSE from
// following. The program goes on in the tray until kQuitMessage destroys the window.
LRESULT MainWindow::OnSysCommand(WPARAM command, LPARAM lparam) {
  // The low four bits are the system's own.
  if ((command & 0xFFF0) == SC_CLOSE) {
    ::ShowWindow(hwnd_, SW_HIDE);
    return 0;
  }
  return ::DefWindowProcA(hwnd_, WM_SYSCOMMAND, command, lparam);
}

LRESULT MainWindow::OnNotify(WPARAM control_id, NMHDR* header) {
  if (header == nullptr) return 0;
  // Tooltip requests do not come from the list, so they are answered before the test for its
  // control id.
  if (header->code == TTN_NEEDTEXTA) {
    auto* tip = reinterpret_cast<NMTTDISPINFOA*>(header);
    tip->hinst = ::GetModuleHandleA(nullptr);
    // For a toolbar button idFrom is its command id, and the string resource of the same number is
    // its tip. With hinst set, the control loads the string itself.
    tip->lpszText = MAKEINTRESOURCEA(LOWORD(header->idFrom));
    return 0;
  }
  if (control_id != IDC_ITEM_LIST) return 0;
  switch (header->code) {
    case LVN_GETDISPINFOA: {
      auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
      // Text is the only part supplied on request; AddItem stored the image index in the row.
      if ((info->item.mask & LVIF_TEXT) == 0) return 0;
      const auto* item = reinterpret_cast<const ListViewItem*>(info->item.lParam);
      if (item == nullptr) return 0;
      // Cells that a finishing check replaces are read under the data lock.
      if (Kind().ChangedByChecks()) {
        std::lock_guard<std::recursive_mutex> lock(collections_.DataLock());
        item->GetItemText(info->item.iSubItem, cell_buffer_);
      } else {
        item->GetItemText(info->item.iSubItem, cell_buffer_);
      }
      // Text that is not valid UTF-8 is taken to be in the legacy code page. Converting can
      // lengthen it, as an accented letter of one byte becomes two, so it is cut to the buffer's
      // size less one byte for the terminator.
      if (!IsValidUtf8(cell_buffer_)) {
        const std::string shown = LegacyTextAsUtf8(cell_buffer_);
        const std::string_view fits = Utf8Prefix(shown, sizeof cell_buffer_ - 1);
        fits.copy(cell_buffer_, fits.size());
        cell_buffer_[fits.size()] = '\0';
      }
      // The control reads the text after this handler has returned, so the buffer has to be a
      // member and not a local array.
      info->item.pszText = cell_buffer_;
      return 0;
    }
    case LVN_COLUMNCLICK: {
      const auto* click = reinterpret_cast<const NMLISTVIEW*>(header);
      // Comparing reads the items that checks change. The sort is finished when the call returns,
      // so the lock spans all of it.
      std::lock_guard<std::recursive_mutex> lock(collections_.DataLock());
      list_.Sort(click->iSubItem);
      return 0;
    }
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
      // A change of selection arrives as a change of state, and the count shown depends on the
      // selection.
      if ((change->uChanged & LVIF_STATE) != 0) ShowItemCount();
      return 0;
    }
    case LVN_GETINFOTIPA: FillInfoTip(*reinterpret_cast<NMLVGETINFOTIPA*>(header)); return 0;
    case LVN_ITEMACTIVATE: ActivateSelected(); return 0;
    case NM_RCLICK: ShowContextMenu(); return 0;
    default: return 0;
  }
}

LRESULT MainWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    // While CloseOpenDialog reports a dialog, the message is posted again so that the dialog's
    // loop can return first. The window is destroyed on the pass that finds none open.
    case kQuitMessage:
      // A dialog's own loop must end before the window under it goes.
      if (CloseOpenDialog()) {
        ::PostMessageA(hwnd_, kQuitMessage, 0, 0);
      } else {
        ::DestroyWindow(hwnd_);
      }
      return 0;
    case kWriteOutputsMessage: completion_.WriteResults(writer_); return 0;
    case kStatusMessage: TakeStatus(); return 0;
    // The two halves are put together again here; the site itself is looked up by id, as it may
    // have been removed since the message was posted.
    case kSiteCheckedMessage: RefreshCheckedSite(Joined(wparam, lparam)); return 0;
    case kHealthMessage: TakeCheckSummaries(); return 0;
    case kTrayCallbackMessage:
      // For the tray callback |lparam| carries the mouse or balloon event, not a position, which
      // is why the menu asks for the cursor's place.
      if (lparam == WM_LBUTTONDBLCLK) {
        ::ShowWindow(hwnd_, SW_SHOW);
        FocusList();
      } else if (lparam == WM_RBUTTONUP) {
        POINT at{};
        ::GetCursorPos(&at);
        // Without being the foreground window, the menu would not close on a click elsewhere.
        ::SetForegroundWindow(hwnd_);
        ::TrackPopupMenu(tray_menu_, 0, at.x, at.y, 0, hwnd_, nullptr);
      } else if (lparam == NIN_BALLOONUSERCLICK) {
        notices_.BalloonClicked();
      }
      return 0;
    case WM_DPICHANGED: {
      // Moved to a screen of another DPI: the pictures and pixel sizes follow, and the
      // window takes the size Windows proposes for it there.
      dpi_scale_.Apply(LOWORD(wparam), list_, toolbar_.handle(), status_bar_.handle());
      const auto* proposed = reinterpret_cast<const RECT*>(lparam);
      if (proposed != nullptr) {
        ::SetWindowPos(hwnd_, nullptr, proposed->left, proposed->top, proposed->right - proposed->left,
                       proposed->bottom - proposed->top, SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // If the proposed size equals the present one, no WM_SIZE arrives, yet the bars may have
      // changed height. Laying out again covers that case.
      OnSize(last_size_[0], last_size_[1], static_cast<WPARAM>(last_size_[2]));
      return 0;
    }
    // Agrees to the end of the session without saving yet, since another program may still refuse
    // it; WM_ENDSESSION tells whether it really ends.
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      // Windows ends the process after this answer: what was not saved would be lost.
      if (wparam != FALSE) SaveSettings(SaveMoment::Quiet);
      return 0;
    case WM_SETFOCUS:
      // The window itself takes no keys: the list does.
      if (list_.handle() != nullptr) ::SetFocus(list_.handle());
      return 0;
    default: break;
  }
  // The number is known only at run time, so it cannot be a case label. It is 0 when registration
  // failed, and the second test keeps WM_NULL, which is 0 too, from matching.
  if (message == taskbar_created_message_ && message != 0) {
    AddTrayIcon();
    return 0;
  }
  return ::DefWindowProcA(hwnd_, message, wparam, lparam);
}

// Runs at creation and again whenever the taskbar is created anew. Modifying is tried only when
// adding fails, and notices_ is told only if one of the two succeeds.
void MainWindow::AddTrayIcon() {
  HICON icon = Icon(CheckState::Idle);
  // A shell that restarted may still know the icon: then it is brought back to idle.
  if (TrayIconAdd(hwnd_, kTrayIconId, icon, "Tarvo", kTrayCallbackMessage) ||
      TrayIconModify(hwnd_, kTrayIconId, icon, "Tarvo", kTrayCallbackMessage)) {
    notices_.TrayIconAdded();
  }
}

void MainWindow::ShowStatus(const std::string& text, CheckState state) {
  // A site's name may be stored in the legacy code page.
  const std::string shown = LegacyTextAsUtf8(text);
  ::SendMessageA(status_bar_.handle(), SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(shown.c_str()));
  // The tray icon's tip gets the same converted text as the status bar, along with the icon for
  // |state|.
  TrayIconModify(hwnd_, kTrayIconId, Icon(state), shown.c_str(), 0);
}

void MainWindow::TakeStatus() {
  const StatusSlot::Status status = status_slot_.Take();
  ShowStatus(status.Text, status.State);
}

void MainWindow::RefreshCheckedSite(SiteId id) {
  // The other lists have no rows for sites, and FillList reads the current values when the user
  // switches back.
  if (current_list_ != ItemList::Sites) return;
  const Site* checked = nullptr;
  {
    // The inner block lets the data lock go before the list is touched. The pointer stays good
    // after it because removal happens on this thread.
    auto sites = collections_.Sites();
    for (const auto& site : *sites) {
      if (site->Id == id) checked = site.get();
    }
  }
  // Gone meanwhile: no row to refresh. Only this thread removes sites.
  if (checked == nullptr) return;
  const int row = list_.FindItemOf(checked);
  if (row < 0) return;
  // Name is left out: it is the column the site dialog changes, and SiteKind lists it for the
  // refresh after an edit.
  for (SiteColumn column : {SiteColumn::LastChecked, SiteColumn::Headlines, SiteColumn::UnreadHeadlines,
                            SiteColumn::News}) {
    list_.RefreshCell(row, ColumnIndex(column));
  }
  ShowRowHealth(row);
}

void MainWindow::ShowItemCount() {
  // The longest text is an 11-character number with " item(s) selected", 28 characters in all, so
  // 64 leaves room to spare.
  char text[64];
  const int selected = list_.GetSelectedCount();
  if (selected > 0) {
    std::snprintf(text, sizeof text, "%d item(s) selected", selected);
  } else {
    std::snprintf(text, sizeof text, "%d item(s)", list_.GetItemCount());
  }
  ::SendMessageA(status_bar_.handle(), SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text));
}

void MainWindow::ApplyViewMode() {
  // Must come before the table is indexed, which has entries 0 to 3. A stored mode of 7 would read
  // past its end and is replaced by details.
  if (options_.ViewMode < Options::kViewLargeIcons || options_.ViewMode > Options::kViewList) {
    // WindowHooks::CurrentOptions reads options_ under the same lock, so the write takes it too.
    std::lock_guard<std::recursive_mutex> lock(collections_.DataLock());
    options_.ViewMode = Options::kViewDetails;
  }
  const UINT command = kViewCommands[options_.ViewMode];
  list_.SetViewMode(options_.ViewMode);
  ::CheckMenuRadioItem(ViewMenu(), ID_VIEW_LARGE_ICONS, ID_VIEW_DETAILS, command, MF_BYCOMMAND);
  ::SendMessageA(toolbar_.handle(), TB_CHECKBUTTON, command, MAKELPARAM(TRUE, 0));
}

void MainWindow::SetupColumns() {
  // Deleting column 0 until that fails clears the header without knowing how many columns the
  // previous list had. The empty body is intended.
  while (list_.DeleteColumn(0)) {
  }
  list_.InsertColumns(Kind().Columns());
}

void MainWindow::FillList() {
  list_.DeleteAllItems();
  Kind().Fill(list_, collections_);
  ShowAllRowHealth();
}

void MainWindow::SwitchList(ItemList list) {
  // Set first, because SetupColumns and FillList both work through Kind(), which depends on it.
  // The columns then come before the rows, so that the cells AddItem marks have columns to go in.
  current_list_ = list;
  const UINT command = ListCommand(list);
  ::CheckMenuRadioItem(ViewMenu(), ID_VIEW_SITES, ID_VIEW_TEMPLATES, command, MF_BYCOMMAND);
  SetupColumns();
  FillList();
  ::SendMessageA(toolbar_.handle(), TB_CHECKBUTTON, command, MAKELPARAM(TRUE, 0));
  ShowItemCount();
}

void MainWindow::ToggleStatusBar() {
  status_bar_visible_ = !status_bar_visible_;
  ::CheckMenuItem(ViewMenu(), ID_VIEW_STATUS_BAR, MF_BYCOMMAND | (status_bar_visible_ ? MF_CHECKED : MF_UNCHECKED));
  ::ShowWindow(status_bar_.handle(), status_bar_visible_ ? SW_SHOW : SW_HIDE);
  // Showing or hiding a child sends this window no WM_SIZE, so the list is fitted to the freed or
  // taken space by hand.
  OnSize(last_size_[0], last_size_[1], static_cast<WPARAM>(last_size_[2]));
}

void MainWindow::WriteOutputsNow() { WriteAllDocuments(collections_); }

bool MainWindow::CloseOpenDialog() { return dialogs_.CloseOpenDialog(); }

// The result is built while the lock is held, so both options come from the same moment.
CheckCompletionHooks::AfterCheckOptions MainWindow::WindowHooks::CurrentOptions() {
  std::lock_guard<std::recursive_mutex> lock(owner_.collections_.DataLock());
  return {owner_.options_.AutoSave, owner_.options_.Execute};
}

void MainWindow::WindowStatus::ShowStatus(const std::string& text, CheckState state) {
  // Posts only when Put returns true. TakeStatus shows whatever the slot holds by the time the
  // message is read, which may be newer than the text that caused the posting.
  if (owner_.status_slot_.Put(text, state)) ::PostMessageA(owner_.hwnd_, kStatusMessage, 0, 0);
}

// The pointer is not handed over: the site may be gone by the time the message is read.
void MainWindow::WindowHooks::SiteUpdated(const Site* site) {
  ::PostMessageA(owner_.hwnd_, kSiteCheckedMessage, HighHalf(site->Id), LowHalf(site->Id));
}

// Only asks for the writing; completion_.WriteResults does it when the window reads the message.
void MainWindow::WindowHooks::RequestOutputWrite() { ::PostMessageA(owner_.hwnd_, kWriteOutputsMessage, 0, 0); }

// Takes the route of every kQuitMessage, so an open dialog is closed before the window is
// destroyed.
void MainWindow::WindowHooks::Quit() { ::PostMessageA(owner_.hwnd_, kQuitMessage, 0, 0); }
