#pragma once

#include <atomic>
#include <string>

#include "engine/check_listener.h"
#include "engine/http_session.h"

// The download state of one site object. Fetch runs on the worker thread; Cancel and
// Listener are also written by Site::Abort on the user-interface thread, so they are
// atomics read at every poll.
class PageFetcher {
 public:
  PageFetcher() = default;
  // A copy starts idle: no request, Cancel clear, no listener, no text. It takes its
  // own use of the shared internet session.
  PageFetcher(const PageFetcher&) {}
  PageFetcher& operator=(const PageFetcher&) { return *this; }

  // Downloads the body at |url| into DownloadedText; true when the body ended normally.
  bool Fetch(const std::string& url);

  std::atomic<bool> Cancel{false};
  std::string DownloadedText;
  std::atomic<CheckListener*> Listener{nullptr};

 private:
  HttpSessionUse session_use_;
};
