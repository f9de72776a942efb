// How the sites' checks went, as the main window shows it: the warning overlay on a
// failing site's row, the row's info tip, and the balloons of the tray.
#include <ctime>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/site_health_text.h"
#include "resources/resource.h"
#include "shell/main_window.h"
#include "shell/resource_text.h"
#include "shell/warning_overlay.h"

namespace {

// From the second check in a row that gave no headlines: one is often a passing blip.
constexpr std::int32_t kOverlayFromStreak = 2;

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string BalloonText(const HealthAlert& alert) {
  switch (alert.What) {
    case HealthAlert::Kind::Failing:
      if (alert.Streak == 1) {
        return ResourceText(IDS_FAILED_ONCE_BALLOON,
                            {alert.Name, FormatMoment(alert.FailingSince, Now()), alert.Reason});
      }
      return ResourceText(IDS_FAILING_BALLOON, {alert.Name, std::to_string(alert.Streak),
                                                FormatMoment(alert.FailingSince, Now()), alert.Reason});
    case HealthAlert::Kind::WorksAgain: return ResourceText(IDS_WORKS_AGAIN_BALLOON, {alert.Name});
    case HealthAlert::Kind::NewHeadlines:
      if (alert.NewHeadlines == 1) return ResourceText(IDS_NEW_HEADLINE_BALLOON, {alert.Name});
      return ResourceText(IDS_NEW_HEADLINES_BALLOON, {alert.Name, std::to_string(alert.NewHeadlines)});
  }
  return {};
}

}  // namespace

void MainWindow::PrepareHealthDisplay() {
  AddWarningOverlay(small_images_.Get());
  AddWarningOverlay(large_images_.Get());
  ::SendMessageA(list_.handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP, LVS_EX_INFOTIP);
}

void MainWindow::ShowRowHealth(int row) {
  if (current_list_ != ItemList::Sites) return;
  const auto* site = dynamic_cast<const Site*>(list_.ItemAt(row));
  if (site == nullptr) return;
  bool failing = false;
  {
    std::lock_guard<std::recursive_mutex> lock(collections_.DataLock());
    failing = site->Health.Streak >= kOverlayFromStreak;
  }
  // The overlay is a state of the row: its image stays the item's own.
  LVITEMA state{};
  state.stateMask = LVIS_OVERLAYMASK;
  state.state = failing ? INDEXTOOVERLAYMASK(kWarningOverlay) : 0;
  ::SendMessageA(list_.handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
}

void MainWindow::ShowAllRowHealth() {
  if (current_list_ != ItemList::Sites) return;
  const int rows = list_.GetItemCount();
  for (int row = 0; row < rows; ++row) ShowRowHealth(row);
}

void MainWindow::FillInfoTip(NMLVGETINFOTIPA& tip) {
  if (current_list_ != ItemList::Sites || tip.pszText == nullptr || tip.cchTextMax <= 0) return;
  const auto* site = dynamic_cast<const Site*>(list_.ItemAt(tip.iItem));
  if (site == nullptr) return;
  std::string text;
  {
    std::lock_guard<std::recursive_mutex> lock(collections_.DataLock());
    text = HealthTip(site->Health, Now());
  }
  if (text.empty()) return;
  // Without LVGIT_UNFOLDED the list has put the row's cut-off text there: the tip follows it.
  if ((tip.dwFlags & LVGIT_UNFOLDED) == 0 && tip.pszText[0] != '\0') text = std::string(tip.pszText) + "\r\n" + text;
  lstrcpynA(tip.pszText, text.c_str(), tip.cchTextMax);
}

void MainWindow::WindowHooks::SiteChecked(const CheckSummary& summary) {
  {
    std::lock_guard<std::mutex> lock(owner_.health_inbox_lock_);
    owner_.health_inbox_.push_back(summary);
  }
  ::PostMessageA(owner_.hwnd_, kHealthMessage, 0, 0);
}

void MainWindow::TakeCheckSummaries() {
  std::vector<CheckSummary> summaries;
  {
    std::lock_guard<std::mutex> lock(health_inbox_lock_);
    summaries.swap(health_inbox_);
  }
  for (const CheckSummary& summary : summaries) {
    std::vector<HealthAlert> alerts = AlertsFor(summary, options_.WarnAfterFailures, options_.NotifyNewHeadlines);
    if (!collecting_alerts_) {
      for (const HealthAlert& alert : alerts) Announce({alert});
      continue;
    }
    // A silent run keeps its news for its end: a balloon a site would only hide the next.
    for (HealthAlert& alert : alerts) collected_alerts_.push_back(std::move(alert));
    bool last = false;
    {
      auto sites = collections_.Sites();
      last = sites->empty() || sites->back()->Id == summary.Site;
    }
    if (!last) continue;
    collecting_alerts_ = false;
    std::vector<HealthAlert> collected = std::exchange(collected_alerts_, {});
    // A run that ends the program would show it only to take it away with the icon.
    if (!completion_.SilentRun() && !collected.empty()) Announce(collected);
  }
}

void MainWindow::Announce(const std::vector<HealthAlert>& alerts) {
  std::string text;
  bool warning = false;
  for (const HealthAlert& alert : alerts) {
    if (!text.empty()) text += "\r\n";
    text += BalloonText(alert);
    warning = warning || alert.What == HealthAlert::Kind::Failing;
  }
  const HealthAlert first = alerts.front();
  std::function<void()> clicked;
  if (first.What == HealthAlert::Kind::NewHeadlines) {
    clicked = [this] { OpenFirstOutputFile(); };
  } else {
    clicked = [this, site = first.Site] { ShowSite(site); };
  }
  notices_.Announce({kTitle, text, text, warning ? UserNotice::Kind::Warning : UserNotice::Kind::Information},
                    std::move(clicked));
}

void MainWindow::ShowSite(SiteId id) {
  OpenFromTray();
  ::SetForegroundWindow(hwnd_);
  if (current_list_ != ItemList::Sites) SwitchList(ItemList::Sites);
  const Site* shown = nullptr;
  {
    auto sites = collections_.Sites();
    for (const auto& site : *sites) {
      if (site->Id == id) shown = site.get();
    }
  }
  // Removed since the balloon: the window alone is shown.
  const int row = shown != nullptr ? list_.FindItemOf(shown) : -1;
  if (row < 0) return;
  LVITEMA state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  ::SendMessageA(list_.handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  ::SendMessageA(list_.handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
  ::SendMessageA(list_.handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  FocusList();
}

void MainWindow::OpenFirstOutputFile() {
  if (collections_.OutputFiles().empty()) return;
  KindOf(ItemList::OutputFiles).View(CommandContext(), *collections_.OutputFiles().front());
}
