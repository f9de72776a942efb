#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/check_listener.h"
#include "engine/site.h"

// Records the events of checks as "started A", "finished A", "progress 50", and can hold
// the worker inside the CheckStarted of one named site until the test lets it go. Every
// event is passed on to |forward_to| when one is given.
class RecordingListener : public CheckListener {
 public:
  explicit RecordingListener(CheckListener* forward_to = nullptr) : forward_to_(forward_to) {}

  void Notify(int event, Site* job, std::int32_t percent) override {
    if (forward_to_ != nullptr) forward_to_->Notify(event, job, percent);
    std::unique_lock lock(mutex_);
    switch (event) {
      case CheckStarted: events_.push_back("started " + job->Name); break;
      case CheckFinished: events_.push_back("finished " + job->Name); break;
      case CheckProgress: events_.push_back("progress " + std::to_string(percent)); break;
      default: events_.push_back("other " + std::to_string(event)); break;
    }
    changed_.notify_all();
    if (event == CheckStarted && job->Name == hold_name_) {
      held_ = true;
      held_job_ = job;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !held_; });
    }
  }

  // The next CheckStarted of |name| waits until Release.
  void HoldStartOf(const std::string& name) {
    std::lock_guard lock(mutex_);
    hold_name_ = name;
  }
  // Waits until the worker is held; false after a generous bound.
  bool WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return held_; });
  }
  // Waits until another thread has aborted the held job; false after a generous bound.
  bool WaitUntilHeldJobAborted() {
    std::unique_lock lock(mutex_);
    for (int i = 0; i < 30000; ++i) {
      if (held_job_ != nullptr && held_job_->Aborted) return true;
      changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
    return false;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    hold_name_.clear();
    held_ = false;
    held_job_ = nullptr;
    changed_.notify_all();
  }

  // Waits until |count| events have arrived; false after a generous bound.
  bool WaitForEvents(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return events_.size() >= count; });
  }

  std::vector<std::string> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  CheckListener* forward_to_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  std::string hold_name_;
  bool held_ = false;
  Site* held_job_ = nullptr;
};
