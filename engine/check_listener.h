#pragma once

#include <cstdint>

#include "fetch/download_progress.h"

class Site;

// Event codes of a check, as delivered to CheckListener::Notify.
enum CheckEvent : int {
  CheckStarted = 1,   // argument: the check job
  CheckFinished = 2,  // argument: the check job
  CheckProgress = 3,  // argument: percent downloaded
};

// Receives the events of a check. Notify is called on the thread that runs the
// check (the worker), never under the data lock. Unknown event codes are ignored.
class CheckListener : public DownloadProgress {
 public:
  virtual ~CheckListener() = default;
  // |job| is set for CheckStarted and CheckFinished, |percent| for CheckProgress.
  virtual void Notify(int event, Site* job, std::int32_t percent) = 0;
  void Downloaded(std::int32_t percent) final { Notify(CheckProgress, nullptr, percent); }

 protected:
  CheckListener() = default;
  CheckListener(const CheckListener&) = default;
  CheckListener& operator=(const CheckListener&) = default;
};
