#pragma once

#include <mutex>
#include <string>
#include <thread>

#include "fetch/page_fetcher.h"
#include "shell/modal_dialog.h"

// Downloads a page as a check does, on a thread of its own, while a small dialog with a
// Cancel button stands over the owner; the dialog ends when the download does.
//
// How it works: OnInit starts the worker, which fetches and then posts kFinished to the
// dialog while the dialog is still open (the handle it may post to is guarded by a
// lock and cleared once the dialog has ended). kFinished ends the dialog as accepted.
// Cancel ends it at once; the download is then cancelled and the worker joined before
// Download returns, so nothing outlives the call.
class PageDownloadDialog : public ModalDialog {
 public:
  struct Result {
    bool Cancelled = false;
    bool Complete = false;  // a whole page with a 2xx status
    std::string Page;       // as downloaded
    std::string ContentType;  // the answer's header, which may name the page's charset
    std::string Address;    // where it was read from, after redirects
    std::string Why;        // of a download that failed, in a few words
  };

  PageDownloadDialog();
  ~PageDownloadDialog() override;

  Result Download(HWND owner, const std::string& url);

 private:
  static constexpr UINT kFinished = WM_APP + 1;

  bool OnInit() override;
  bool OnOK() override;
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Join();

  std::string url_;
  PageFetcher fetcher_;
  bool complete_ = false;  // written by the worker, read after the join
  std::thread worker_;
  std::mutex post_lock_;
  HWND post_to_ = nullptr;  // under post_lock_
};
