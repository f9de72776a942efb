#pragma once

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "checks/check_completion.h"
#include "checks/check_queue.h"
#include "checks/check_timer_logic.h"
#include "checks/command_runner.h"
#include "checks/status_sink.h"
#include "documents/item_collections.h"
#include "persistence/option_store.h"
#include "persistence/options.h"
#include "persistence/recovery_notice.h"
#include "persistence/settings_storage.h"
#include "shell/dialog_seams.h"
#include "shell/dpi_scale.h"
#include "shell/frame_window.h"
#include "shell/help_file.h"
#include "shell/list_view.h"
#include "shell/timer.h"

// The program's one top-level window and the owner of its run-time state: the item
// collections, the options, the check queue and its timer, the help file and the tray
// icon. A toolbar, the item list and a status bar fill it.
//
// How checks reach it: the check queue's worker delivers every event to a CheckCompletion,
// which copies the results back under the data lock and then calls this window's hooks
// and status sink, still on the worker. Those only send messages (status bar, tray, the
// refresh of a row) or post them (write the documents, save, quit), never while the data
// lock is held; posted work runs here on the user-interface thread, which owns the output
// files, the templates and the options. The worker reads the options only under the data
// lock, and this window changes them only under it.
class MainWindow : public FrameWindow {
 public:
  static constexpr UINT kQuitMessage = WM_USER + 1;          // UM_QUIT
  static constexpr UINT kWriteOutputsMessage = WM_USER + 2;  // UM_WRITE_OUTPUTS
  static constexpr UINT kSaveMessage = WM_USER + 3;          // the save after a check
  static constexpr UINT kTrayCallbackMessage = WM_USER + 20;
  static constexpr UINT kTrayIconId = 1000;
  static constexpr const char* kClassName = "Tarvo";
  static constexpr const char* kTitle = "Tarvo Brindlewick";

  enum List { kSites = 0, kOutputFiles = 1, kTemplates = 2 };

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
  int current_list() const { return current_list_; }
  bool silent_run() const { return completion_.SilentRun(); }
  bool status_bar_visible() const { return status_bar_visible_ != 0; }
  const SettingsStorage& storage() const { return storage_; }
  int dpi() const { return dpi_scale_.dpi(); }

  void ShowItemCount();
  void ApplyViewMode();
  void SetupColumns();
  void FillList();
  void SwitchList(int list);
  void ToggleStatusBar();
  // The tray tip and icon, or the status text; also used by the check progress.
  void ShowStatus(const std::string& text, int icon);

 private:
  class WindowNotice : public RecoveryNotice {
   public:
    explicit WindowNotice(MainWindow& owner) : owner_(owner) {}
    void Show(const std::string& text) override;
    void ShowDamaged(const std::string& text) override;

   private:
    MainWindow& owner_;
  };
  class WindowStatus : public StatusSink {
   public:
    explicit WindowStatus(MainWindow& owner) : owner_(owner) {}
    void ShowStatus(const std::string& text, int icon) override { owner_.ShowStatus(text, icon); }

   private:
    MainWindow& owner_;
  };
  class WindowHooks : public CheckCompletionHooks {
   public:
    explicit WindowHooks(MainWindow& owner) : owner_(owner) {}
    AfterCheckOptions CurrentOptions() override;
    void SiteUpdated(const Site* site) override;
    void WriteOutputs() override;
    void SaveSettings() override;
    void Quit() override;

   private:
    MainWindow& owner_;
  };

  // Commands.
  void LoadSettings();
  void SaveSettings();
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
  void WriteOutputs();
  // Whatever a dialog shows now is ended first; true when one was.
  bool CloseOpenDialog();

  HMENU ViewMenu() const;
  HICON Icon(int resource) const;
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
  std::array<int, 3> last_size_{0, 0, 0};
  UINT taskbar_created_message_ = 0;
  std::atomic<int> current_list_{kSites};
  HIMAGELIST small_images_ = nullptr;
  HIMAGELIST large_images_ = nullptr;
  DpiScale dpi_scale_;
  HelpFile help_;
  CommandRunner commands_;
  WindowStatus status_{*this};
  WindowHooks hooks_{*this};
  CheckCompletion completion_;
  CheckTimerLogic timer_logic_;
  Timer check_timer_;
  int status_bar_visible_ = 0;
  HMENU tray_menu_ = nullptr;
  HMENU tray_menu_resource_ = nullptr;
  HMENU context_menu_ = nullptr;
  std::array<HICON, 6> icons_{};  // 102 idle to 107, loaded once
  char cell_buffer_[ListViewItem::kTextBufferSize] = {};
  // Last: destroyed first, so its worker is gone before anything it can reach.
  CheckQueue queue_;
};
