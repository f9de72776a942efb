#pragma once
#include <cstdint>

// Told how far a download has come; the fetch layer's only view of whoever watches a
// check. Called on the thread that downloads.
class DownloadProgress {
 public:
  virtual ~DownloadProgress() = default;
  virtual void Downloaded(std::int32_t percent) = 0;

 protected:
  DownloadProgress() = default;
  DownloadProgress(const DownloadProgress&) = default;
  DownloadProgress& operator=(const DownloadProgress&) = default;
};
