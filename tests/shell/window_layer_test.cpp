// The shared window and dialog procedures and the modal dialog protocol, with windows of
// this test program's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "resources/resource.h"
#include "shell/frame_window.h"
#include "shell/modal_dialog.h"
#include "tests/shell/gui_helpers.h"

using gui_test::DialogDriver;

namespace {

constexpr UINT kAnswerMessage = WM_USER + 7;
constexpr LRESULT kAnswer = 42;

// Its handlers throw for command 1 and for the answer message's wparam 1.
class ThrowingWindow : public FrameWindow {
 public:
  ThrowingWindow() {
    ClassRecord().hInstance = ::GetModuleHandleA(nullptr);
    ClassRecord().lpszClassName = "TarvoThrowingTestWindow";
    RegisterWindowClass();  // fails harmlessly once the class exists
  }

  LRESULT OnCommand(WORD, WPARAM wparam, HWND) override {
    if (LOWORD(wparam) == 1) throw std::runtime_error("command");
    // Counted after the throw above, so only commands that ran to the end are included.
    ++commands;
    return 0;
  }
  LRESULT OnCreate(void*) override { return 0; }
  LRESULT OnSize(int, int, WPARAM) override { return 0; }
  LRESULT OnTimer(WPARAM) override { return 0; }
  LRESULT OnDestroy() override { return 0; }
  LRESULT OnInitMenuPopup(HMENU, int, BOOL) override { return 0; }
  LRESULT OnSysCommand(WPARAM command, LPARAM lparam) override {
    return ::DefWindowProcA(hwnd_, WM_SYSCOMMAND, command, lparam);
  }
  LRESULT OnNotify(WPARAM, NMHDR*) override { return 0; }
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message != kAnswerMessage) return ::DefWindowProcA(hwnd_, message, wparam, lparam);
    // An int gets past a handler for std::exception, so only a catch of everything stops it.
    if (wparam == 1) throw 7;  // not even an exception class
    return kAnswer;
  }

  int commands = 0;
};

}  // namespace

TEST(FrameWindow, AHandlerThatThrowsLeavesTheMessageUnhandledAndTheWindowWorking) {
  ThrowingWindow window;
  ASSERT_NE(window.Create("test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, ::GetModuleHandleA(nullptr),
                          nullptr),
            nullptr);
  HWND hwnd = window.handle();
  // The exception must be stopped inside the window procedure: it may not travel through the
  // system code between there and this call.
  EXPECT_EQ(::SendMessageA(hwnd, WM_COMMAND, 1, 0), 0);
  EXPECT_EQ(::SendMessageA(hwnd, kAnswerMessage, 1, 0), 0);  // what DefWindowProcA answers
  EXPECT_TRUE(::IsWindow(hwnd));
  EXPECT_EQ(::SendMessageA(hwnd, WM_COMMAND, 2, 0), 0);
  // One, from command 2: the window still takes commands after the two throws.
  EXPECT_EQ(window.commands, 1);
  EXPECT_EQ(::SendMessageA(hwnd, kAnswerMessage, 0, 0), kAnswer);
  ::DestroyWindow(hwnd);
}

namespace {

// The template dialog's resource, with handlers that throw where told to.
class TestDialog : public ModalDialog {
 public:
  explicit TestDialog(int template_id = IDD_TEMPLATE) : ModalDialog(template_id) {}

  bool throw_on_init = false;
  bool ok_closes = true;
  int oks = 0;
  int commands = 0;

 private:
  bool OnInit() override {
    if (throw_on_init) throw std::runtime_error("init");
    return true;
  }
  bool OnOK() override {
    ++oks;
    // False refuses the OK, and the dialog is expected to stay open.
    return ok_closes;
  }
  bool OnCommand(WORD control_id, WORD notify_code) override {
    if (control_id == IDC_TEMPLATE_SECTION && notify_code == CBN_SELCHANGE) {
      // Counted before the throw, so the test can tell that the handler ran.
      ++commands;
      throw std::runtime_error("command");
    }
    return false;
  }
};

}  // namespace

TEST(ModalDialog, RunIsTrueOnlyAfterOkAndAnOkThatRefusesKeepsTheDialogOpen) {
  TestDialog dialog;
  dialog.ok_closes = false;
  // The first click meets a refusal; the second step can only run because the dialog is still
  // there, and lets the OK through.
  DialogDriver driver({[](HWND d) { DialogDriver::Click(d, IDC_OK); },
                       [&](HWND d) {
                         dialog.ok_closes = true;
                         DialogDriver::Click(d, IDC_OK);
                       }});
  EXPECT_TRUE(dialog.Run(nullptr));
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(dialog.oks, 2);

  // The same object is run a second time, which shows that the earlier OK does not linger in the
  // result.
  DialogDriver cancel({[](HWND d) { DialogDriver::Click(d, IDC_CANCEL); }});
  EXPECT_FALSE(dialog.Run(nullptr));
  // Still 2: Cancel does not go through OnOK.
  EXPECT_EQ(dialog.oks, 2);
}

TEST(ModalDialog, ADialogThatCannotBeShownWasNotAccepted) {
  TestDialog missing(9999);  // no such template
  EXPECT_FALSE(missing.Run(nullptr));
  // An owner that is no window.
  HWND gone = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  // Makes sure there was a window to destroy; otherwise the owner would be null, which is a valid
  // owner, and the case would prove nothing.
  ASSERT_NE(gone, nullptr);
  ::DestroyWindow(gone);
  TestDialog orphan;
  EXPECT_FALSE(orphan.Run(gone));
  // The dialog never opened, so its OK handler was not reached.
  EXPECT_EQ(orphan.oks, 0);
}

TEST(ModalDialog, HandlersThatThrowLeaveTheDialogWorking) {
  TestDialog dialog;
  dialog.throw_on_init = true;
  // Choosing an entry makes the combo box report a new selection, and the handler for that throws.
  // The second step then needs a dialog that still answers.
  DialogDriver driver({[](HWND d) { DialogDriver::Choose(d, IDC_TEMPLATE_SECTION, 2); },
                       [](HWND d) { DialogDriver::Click(d, IDC_OK); }});
  // OnInit threw as well, yet the dialog opened and its OK was accepted.
  EXPECT_TRUE(dialog.Run(nullptr));
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(dialog.commands, 1);
  EXPECT_EQ(dialog.oks, 1);
}
