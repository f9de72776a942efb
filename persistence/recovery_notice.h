#pragma once

#include <string>

// Tells the user that the last save did not finish (Show), or that the settings file was
// damaged and a copy of it kept (ShowDamaged). The Windows program shows the text in a
// message box, with the caption kRecoveryCaption for the first; the headless command
// prints it. Both return when the user has closed it, or at once where nothing may wait
// for a click (the program's silent run shows a balloon), and are called with no lock held.
class RecoveryNotice {
 public:
  static constexpr const char* kRecoveryCaption = "Tarvo Brindlewick Recovery";

  virtual ~RecoveryNotice() = default;
  virtual void Show(const std::string& text) = 0;
  virtual void ShowDamaged(const std::string& text) = 0;

 protected:
  RecoveryNotice() = default;
  RecoveryNotice(const RecoveryNotice&) = default;
  RecoveryNotice& operator=(const RecoveryNotice&) = default;
};
