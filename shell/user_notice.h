#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Every message the program gives its user goes through here, which alone decides how
// it is shown: a message box owned by the main window, or, in a silent run, where
// nothing may wait for a click, a balloon on the tray icon with a short text of its own
// (the box's caption as its title). Balloons asked for before the icon exists are shown
// once it does. User-interface thread only.
class UserNotice {
 public:
  enum class Kind { Information, Question, Warning, Error };
  struct Message {
    std::string Caption;      // of the box; the balloon's title
    std::string Text;         // of the box
    std::string BalloonText;  // at most 255 characters are shown; empty: no balloon
    Kind Icon = Kind::Information;
  };
  struct Balloon {
    std::string Title;
    std::string Text;
    bool Accepted = false;  // by the shell
  };

  // |silent| says whether the run is silent now: its window may have been opened since.
  // |show_status| puts a text into the status bar.
  UserNotice(UINT tray_icon_id, std::function<bool()> silent, std::function<void(const std::string&)> show_status);

  void SetOwner(HWND owner) { owner_ = owner; }

  // Shows |message| and returns when the user has closed it, or at once with a balloon.
  void Tell(const Message& message);
  // Asks Yes or No; a silent run shows the balloon and answers |silent_answer|.
  bool Ask(const Message& message, bool silent_answer);
  // Not worth a click: |status_text| goes into the status bar; a silent run, which shows
  // no window, shows the balloon instead.
  void Mention(const Message& message, const std::string& status_text);

  // Always a balloon, never a box: news of the checks, which may come in any run. A
  // click on it runs |clicked| (once); a later balloon of any kind takes its place.
  void Announce(const Message& message, std::function<void()> clicked);
  // The shell says the user clicked the balloon shown last.
  void BalloonClicked();

  // The tray icon is there now (waiting balloons are shown), or gone.
  void TrayIconAdded();
  void TrayIconRemoved() { tray_icon_ = false; }

  // Every balloon handed to the shell, in order.
  const std::vector<Balloon>& balloons() const { return balloons_; }

 private:
  struct Waiting {
    Message Shown;
    std::function<void()> Clicked;
  };
  void ShowBalloon(const Message& message, std::function<void()> clicked = {});

  HWND owner_ = nullptr;
  const UINT tray_icon_id_;
  const std::function<bool()> silent_;
  const std::function<void(const std::string&)> show_status_;
  bool tray_icon_ = false;
  std::vector<Waiting> waiting_;
  std::vector<Balloon> balloons_;
  std::function<void()> clicked_;  // of the balloon shown last
};
