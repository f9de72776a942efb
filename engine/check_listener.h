#pragma once

#include <cstdint>

class Site;

// Event codes of a check, as delivered to CheckListener::Notify.
enum CheckEvent : int {
  CheckStarted = 1,   // argument: the check job
  CheckFinished = 2,  // argument: the check job
  CheckProgress = 3,  // argument: percent downloaded
};

// Receives the events of a check. Notify is called on the thread that runs the
// check (the worker), never under the data lock. Unknown event codes are ignored.
class CheckListener {
 public:
  virtual ~CheckListener() = default;
  // |job| is set for CheckStarted and CheckFinished, |percent| for CheckProgress.
  virtual void Notify(int event, Site* job, std::int32_t percent) = 0;

 protected:
  CheckListener() = default;
  CheckListener(const CheckListener&) = default;
  CheckListener& operator=(const CheckListener&) = default;
};
