/*
 * Routes a message to a box, the status bar or a balloon, asking silent_ afresh in Tell, Ask and
 * Mention. Balloons from these and from Announce meet in ShowBalloon, which queues them until
 * TrayIconAdded reports the icon, then sends them and records the shell's answer. The action of
 * the last balloon sent waits in clicked_ until BalloonClicked runs it.
 */
#include "shell/user_notice.h"

#include <utility>

#include "shell/tray_icon.h"

namespace {

UINT BoxIcon(UserNotice::Kind kind) {
  switch (kind) {
    case UserNotice::Kind::Question: return MB_ICONQUESTION;
    case UserNotice::Kind::Warning: return MB_ICONWARNING;
    case UserNotice::Kind::Error: return MB_ICONERROR;
    case UserNotice::Kind::Information: break;
  }
  return MB_ICONINFORMATION;
}

DWORD BalloonIcon(UserNotice::Kind kind) {
  switch (kind) {
    case UserNotice::Kind::Warning: return NIIF_WARNING;
    case UserNotice::Kind::Error: return NIIF_ERROR;
    // Balloons have no question picture, so a question gets the information one.
    case UserNotice::Kind::Question:
    case UserNotice::Kind::Information: break;
  }
  return NIIF_INFO;
}

}  // namespace

UserNotice::UserNotice(UINT tray_icon_id, std::function<bool()> silent,
                       std::function<void(const std::string&)> show_status)
    : tray_icon_id_(tray_icon_id), silent_(std::move(silent)), show_status_(std::move(show_status)) {}

void UserNotice::Tell(const Message& message) {
  if (silent_()) {
    ShowBalloon(message);
    return;
  }
  ::MessageBoxA(owner_, message.Text.c_str(), message.Caption.c_str(), BoxIcon(message.Icon) | MB_OK);
}

bool UserNotice::Ask(const Message& message, bool silent_answer) {
  if (silent_()) {
    ShowBalloon(message);
    return silent_answer;
  }
  return ::MessageBoxA(owner_, message.Text.c_str(), message.Caption.c_str(), BoxIcon(message.Icon) | MB_YESNO) ==
         IDYES;
}

void UserNotice::Mention(const Message& message, const std::string& status_text) {
  if (silent_()) {
    ShowBalloon(message);
    return;
  }
  show_status_(status_text);
}

void UserNotice::Announce(const Message& message, std::function<void()> clicked) {
  ShowBalloon(message, std::move(clicked));
}

void UserNotice::BalloonClicked() {
  // Once: the shell may tell of a click on a balloon that has gone meanwhile.
  const std::function<void()> clicked = std::exchange(clicked_, {});
  // clicked_ is already empty here, so an action that announces a new balloon keeps that balloon's
  // own action.
  if (clicked) clicked();
}

void UserNotice::TrayIconAdded() {
  // Set before the loop, or ShowBalloon would queue every waiting message again.
  tray_icon_ = true;
  std::vector<Waiting> waiting;
  waiting.swap(waiting_);
  for (Waiting& each : waiting) ShowBalloon(each.Shown, std::move(each.Clicked));
}

void UserNotice::ShowBalloon(const Message& message, std::function<void()> clicked) {
  // A message without balloon text leaves the earlier balloon's action in place.
  if (message.BalloonText.empty()) return;
  if (!tray_icon_) {
    waiting_.push_back({message, std::move(clicked)});
    return;
  }
  const bool accepted = TrayIconBalloon(owner_, tray_icon_id_, message.Caption.c_str(), message.BalloonText.c_str(),
                                        BalloonIcon(message.Icon));
  balloons_.push_back({message.Caption, message.BalloonText, accepted});
  // A refused balloon also clears the earlier action, so a late click on an older balloon runs
  // nothing.
  clicked_ = accepted ? std::move(clicked) : std::function<void()>();
}
