#pragma once

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "checks/check_completion.h"
#include "checks/check_queue.h"
#include "checks/check_timer_logic.h"
#include "checks/command_runner.h"
#include "checks/health_alerts.h"
#include "checks/status_sink.h"
#include "documents/item_collections.h"
#include "persistence/option_store.h"
#include "persistence/options.h"
#include "persistence/recovery_notice.h"
#include "persistence/settings_storage.h"
#include "shell/check_state_icons.h"
#include "shell/dialog_seams.h"
#include "shell/dpi_scale.h"
#include "shell/frame_window.h"
#include "shell/help_file.h"
#include "shell/item_list.h"
#include "shell/item_list_kind.h"
#include "shell/list_view.h"
#include "shell/owned_handles.h"
#include "shell/status_slot.h"
#include "shell/timer.h"
#include "shell/user_notice.h"

// The program's one top-level window and the owner of its run-time state: the item
// collections, the options, the check queue and its timer, the help file and the tray
// icon. A toolbar, the item list and a status bar fill it.
//
// How checks reach it: the check queue's worker delivers every event to a CheckCompletion,
// which copies the results back under the data lock and then calls this window's hooks
// and status sink, still on the worker. Those never wait for this thread: they post
// (the checked site's id, the write after a check, quit) or leave the status in a locked
// slot and post only when it changed. Posted work runs here on the user-interface thread,
// which owns the list, the output files, the templates and the options, and finds the
// checked site again by its id: the write after a check writes the documents, saves when
// asked and only then starts the after-check command. The worker reads the options only
// under the data lock, and this window changes them only under it.
class MainWindow : public FrameWindow {
 public:
  static constexpr UINT kQuitMessage = WM_USER + 1;          // UM_QUIT
  static constexpr UINT kWriteOutputsMessage = WM_USER + 2;  // UM_WRITE_OUTPUTS
  static constexpr UINT kStatusMessage = WM_USER + 4;        // the status slot changed
  static constexpr UINT kSiteCheckedMessage = WM_USER + 5;   // a site's id, split in two
  static constexpr UINT kHealthMessage = WM_USER + 6;        // check summaries are waiting
  static constexpr UINT kTrayCallbackMessage = WM_USER + 20;
  static constexpr UINT kTrayIconId = 1000;
  static constexpr const char* kClassName = "Tarvo";
  static constexpr const char* kTitle = "Tarvo Brindlewick";
  static constexpr UINT_PTR kCheckTimerId = CheckTimerLogic::kTimerId;
  static constexpr int kCheckTimerPeriod = 1000;  // ms: the logic counts seconds

  // Handed to OnCreate through Create.
  struct CreationData {
    std::string CommandLine;
    int ShowCommand = SW_SHOWNORMAL;
  };

  // |dialogs| must outlive the window; |settings| names the settings file (the current
  // directory's "tarvo.cfg" unless a test says otherwise).
  explicit MainWindow(DialogSeams& dialogs, SettingsPaths settings = SettingsPaths::InFolder({}),
                      std::unique_ptr<OptionStore> option_store = CreatePlatformOptionStore());
  ~MainWindow() override;

  // Fills the class record as the program registers it.
  void FillClassRecord(HINSTANCE instance);

  LRESULT OnCommand(WORD notify_code, WPARAM wparam, HWND control) override;
  LRESULT OnCreate(void* data) override;
  LRESULT OnSize(int width, int height, WPARAM size_type) override;
  LRESULT OnTimer(WPARAM timer_id) override;
  LRESULT OnDestroy() override;
  LRESULT OnInitMenuPopup(HMENU menu, int index, BOOL is_system_menu) override;
  LRESULT OnSysCommand(WPARAM command, LPARAM lparam) override;
  LRESULT OnNotify(WPARAM control_id, NMHDR* header) override;
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  // Also for tests.
  ItemCollections& collections() { return collections_; }
  Options& options() { return options_; }
  ListView& list() { return list_; }
  HWND toolbar() const { return toolbar_.handle(); }
  HWND status_bar() const { return status_bar_.handle(); }
  CheckQueue& queue() { return queue_; }
  CheckCompletion& completion() { return completion_; }
  const Timer& check_timer() const { return check_timer_; }
  ItemList current_list() const { return current_list_; }
  bool silent_run() const { return completion_.SilentRun(); }
  bool status_bar_visible() const { return status_bar_visible_; }
  const SettingsStorage& storage() const { return storage_; }
  const UserNotice& notices() const { return notices_; }
  // What the write after a check does with the documents and the save.
  AfterCheck::Writer& after_check_writer() { return writer_; }
  int dpi() const { return dpi_scale_.dpi(); }

  void ShowItemCount();
  void ApplyViewMode();
  void SetupColumns();
  void FillList();
  void SwitchList(ItemList list);
  void ToggleStatusBar();
  // The status bar's text and the tray's tip and icon. User-interface thread.
  void ShowStatus(const std::string& text, CheckState state);

 private:
  class WindowNotice : public RecoveryNotice {
   public:
    explicit WindowNotice(MainWindow& owner) : owner_(owner) {}
    void Show(const std::string& text) override;
    void ShowDamaged(const std::string& text) override;

   private:
    MainWindow& owner_;
  };
  // Worker thread: puts the status in the slot and posts when the window must take it.
  class WindowStatus : public StatusSink {
   public:
    explicit WindowStatus(MainWindow& owner) : owner_(owner) {}
    void ShowStatus(const std::string& text, CheckState state) override;

   private:
    MainWindow& owner_;
  };
  class WindowHooks : public CheckCompletionHooks {
   public:
    explicit WindowHooks(MainWindow& owner) : owner_(owner) {}
    AfterCheckOptions CurrentOptions() override;
    void SiteUpdated(const Site* site) override;
    void SiteChecked(const CheckSummary& summary) override;
    void RequestOutputWrite() override;
    void Quit() override;

   private:
    MainWindow& owner_;
  };
  class WindowWriter : public AfterCheck::Writer {
   public:
    explicit WindowWriter(MainWindow& owner) : owner_(owner) {}
    void WriteDocuments() override { owner_.WriteOutputsNow(); }
    void SaveSettings() override { owner_.SaveSettings(SaveMoment::Automatic); }

   private:
    MainWindow& owner_;
  };

  // How a failed save is said: a message box after File > Save Settings, the status bar
  // after an automatic one; nothing at the end of the run or at log-off.
  enum class SaveMoment { Command, Automatic, Quiet };

  // Commands.
  void LoadSettings();
  bool SaveSettings(SaveMoment moment);
  // Loads, and tells the user when the settings file is there but cannot be read.
  LoadResult LoadSettingsFile();
  // The settings file as the user finds it: a full path.
  std::string SettingsFilePath() const;
  // The arrow keys, Space and Enter reach the list only while it has the focus.
  void FocusList();
  void MarkNewsRead();
  void CheckAllSites();
  void NewItem();
  void RemoveSelected();
  void EditSelected();
  void GetOrMakeSelected();
  void ViewSelected();
  void ExportSelected();
  void Import();
  void ShowOptions();
  void ActivateSelected();
  void ShowContextMenu();
  void OpenFromTray();
  void Exit(UINT command);
  void SetViewMode(int mode);
  void AddTrayIcon();
  void WriteOutputsNow();
  void TakeStatus();
  void RefreshCheckedSite(SiteId id);

  // How the sites' checks went (main_window_health.cpp).
  void PrepareHealthDisplay();
  // The warning overlay of a site's row, from its second failing check in a row.
  void ShowRowHealth(int row);
  void ShowAllRowHealth();
  void FillInfoTip(NMLVGETINFOTIPA& tip);
  // The balloons of the summaries the worker left: at once, or in a silent run at its end.
  void TakeCheckSummaries();
  // One balloon for |alerts| (not empty); a click shows the first one's site, or the
  // first output file's document for new headlines.
  void Announce(const std::vector<HealthAlert>& alerts);
  void ShowSite(SiteId id);
  void OpenFirstOutputFile();
  const ItemListKind& Kind() const { return KindOf(current_list_); }
  ItemCommandContext CommandContext();
  std::vector<ListViewItem*> SelectedItems();
  // Whatever a dialog shows now is ended first; true when one was.
  bool CloseOpenDialog();

  HMENU ViewMenu() const;
  HICON Icon(CheckState state) const;
  void LoadIcons();

  Window toolbar_;
  ListView list_;
  Window status_bar_;
  DialogSeams& dialogs_;
  ItemCollections collections_;
  Options options_;
  std::unique_ptr<OptionStore> option_store_;
  WindowNotice notice_{*this};
  SettingsStorage storage_;
  bool saved_for_exit_ = false;  // Exit saved just now: the destroy sequence need not again
  std::array<int, 3> last_size_{0, 0, 0};
  UINT taskbar_created_message_ = 0;
  ItemList current_list_ = ItemList::Sites;
  UniqueImageList small_images_;
  UniqueImageList large_images_;
  DpiScale dpi_scale_;
  HelpFile help_;
  CommandRunner commands_;
  StatusSlot status_slot_;
  WindowStatus status_{*this};
  WindowHooks hooks_{*this};
  WindowWriter writer_{*this};
  CheckCompletion completion_;
  UserNotice notices_{kTrayIconId, [this] { return completion_.SilentRun(); },
                      [this](const std::string& text) {
                        ::SendMessageA(status_bar_.handle(), SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(text.c_str()));
                      }};
  CheckTimerLogic timer_logic_;
  Timer check_timer_;
  bool status_bar_visible_ = false;
  UniqueMenu tray_menu_resource_;
  HMENU tray_menu_ = nullptr;  // a part of tray_menu_resource_
  UniqueMenu context_menu_;
  std::array<UniqueIcon, kCheckStateCount> icons_;  // loaded once
  char cell_buffer_[ListViewItem::kTextBufferSize] = {};
  std::mutex health_inbox_lock_;  // guards health_inbox_, filled on the worker
  std::vector<CheckSummary> health_inbox_;
  bool collecting_alerts_ = false;  // a silent run's checks are under way
  std::vector<HealthAlert> collected_alerts_;
  // Last: destroyed first, so its worker is gone before anything it can reach.
  CheckQueue queue_;
};
