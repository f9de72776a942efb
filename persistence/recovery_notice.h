#pragma once

#include <string>

// Tells the user that the last save did not finish. The Windows program shows the text
// in a message box with the caption kRecoveryCaption; the headless command prints it.
// Show returns when the user has seen it; it is called with no lock held.
class RecoveryNotice {
 public:
  static constexpr const char* kRecoveryCaption = "Tarvo Brindlewick Recovery";

  virtual ~RecoveryNotice() = default;
  virtual void Show(const std::string& text) = 0;

 protected:
  RecoveryNotice() = default;
  RecoveryNotice(const RecoveryNotice&) = default;
  RecoveryNotice& operator=(const RecoveryNotice&) = default;
};
