/*
 * Runs a download on a worker thread under a modal dialog and gathers its outcome once both have
 * ended. The threads share fetcher_, complete_ and the window handle; the results are read only
 * after the join, when the worker can no longer write them.
 */
#include "dialogs/page_download_dialog.h"

#include "resources/resource.h"
#include "shell/resource_text.h"

PageDownloadDialog::PageDownloadDialog() : ModalDialog(IDD_PAGE_DOWNLOAD) {}

PageDownloadDialog::~PageDownloadDialog() {
  fetcher_.CancelDownload();
  Join();
}

void PageDownloadDialog::Join() {
  if (worker_.joinable()) worker_.join();
}

PageDownloadDialog::Result PageDownloadDialog::Download(HWND owner, const std::string& url) {
  url_ = url;
  complete_ = false;
  const bool finished = Run(owner);
  {
    // Once the handle is cleared under the lock, a worker that finishes later posts nothing.
    std::lock_guard<std::mutex> lock(post_lock_);
    post_to_ = nullptr;
  }
  // Cancelled before the join, which would otherwise wait for the download to run its course.
  if (!finished) fetcher_.CancelDownload();
  Join();
  Result result;
  result.Cancelled = !finished;
  result.Complete = finished && complete_;
  result.Why = fetcher_.Report.Describe();
  result.Page = std::move(fetcher_.DownloadedBody);
  result.ContentType = fetcher_.ContentType;
  result.Address = fetcher_.PageAddress;
  // A moved-from string has unspecified contents, so it is emptied explicitly.
  fetcher_.DownloadedBody.clear();
  return result;
}

bool PageDownloadDialog::OnInit() {
  ::SetDlgItemTextA(hwnd_, IDC_DOWNLOAD_TEXT, ResourceText(IDS_DOWNLOADING, {url_}).c_str());
  {
    std::lock_guard<std::mutex> lock(post_lock_);
    post_to_ = hwnd_;
  }
  // Cleared here, so that a Cancel that comes before the worker starts is kept.
  fetcher_.Cancel = false;
  worker_ = std::thread([this] {
    complete_ = fetcher_.FetchUnlessCancelled(url_);
    std::lock_guard<std::mutex> lock(post_lock_);
    if (post_to_ != nullptr) ::PostMessageA(post_to_, kFinished, 0, 0);
  });
  return true;
}

// Refuses OK, so that Enter cannot end the dialog as if the download had finished.
bool PageDownloadDialog::OnOK() { return false; }

bool PageDownloadDialog::OnMessage(UINT message, WPARAM, LPARAM) {
  if (message != kFinished) return false;
  ::EndDialog(hwnd_, IDOK);
  return true;
}
