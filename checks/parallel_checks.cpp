#include "checks/parallel_checks.h"

#include <algorithm>

#include "base/web_address.h"

ParallelChecks::ParallelChecks(std::vector<Job> jobs, int workers) {
  slots_.reserve(jobs.size());
  for (Job& job : jobs) {
    Slot& slot = slots_.emplace_back();
    slot.server = ServerOf(job->DataUrl);
    job->Listener = &gate_;
    slot.job = std::move(job);
  }
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), slots_.size());
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
}

ParallelChecks::~ParallelChecks() {
  Stop();
  for (std::thread& worker : workers_) worker.join();
}

std::size_t ParallelChecks::NextToStart() const {
  for (std::size_t i = first_waiting_; i < slots_.size(); ++i) {
    const Slot& slot = slots_[i];
    if (slot.state != Slot::State::Waiting) continue;
    if (std::find(busy_servers_.begin(), busy_servers_.end(), slot.server) == busy_servers_.end()) return i;
  }
  return std::string::npos;
}

void ParallelChecks::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::size_t index = std::string::npos;
    changed_.wait(lock, [&] {
      if (stopping_) return true;
      index = NextToStart();
      return index != std::string::npos || first_waiting_ == slots_.size();
    });
    if (stopping_ || index == std::string::npos) return;
    Slot& slot = slots_[index];
    slot.state = Slot::State::Running;
    busy_servers_.push_back(slot.server);
    ++running_;
    while (first_waiting_ < slots_.size() && slots_[first_waiting_].state != Slot::State::Waiting) ++first_waiting_;
    Site& job = *slot.job;

    lock.unlock();
    job.Run();
    // The page is no longer needed once the headlines are cut out of it.
    std::string().swap(job.Fetcher.DownloadedBody);
    lock.lock();

    busy_servers_.erase(std::find(busy_servers_.begin(), busy_servers_.end(), slot.server));
    --running_;
    slot.state = Slot::State::Done;
    done_.push_back(index);
    changed_.notify_all();
  }
}

ParallelChecks::Wait ParallelChecks::Next(Job& job, Clock::time_point until) {
  std::unique_lock lock(mutex_);
  const bool ready = changed_.wait_until(lock, until, [&] { return stopping_ || taken_ == slots_.size() || !done_.empty(); });
  if (stopping_ || taken_ == slots_.size()) return Wait::AllTaken;
  if (!ready) return Wait::TimedOut;
  Slot& slot = slots_[done_.front()];
  done_.pop_front();
  ++taken_;
  slot.state = Slot::State::Taken;
  job = std::move(slot.job);
  return Wait::Finished;
}

void ParallelChecks::Stop() {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  stopping_ = true;
  stop_requested_ = true;
  for (Slot& slot : slots_) {
    if (slot.state == Slot::State::Running) slot.job->Abort(false);
  }
  changed_.notify_all();
}

std::vector<ParallelChecks::Job> ParallelChecks::TakeFinished() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return running_ == 0; });
  std::vector<Job> finished;
  for (const std::size_t index : done_) {
    Slot& slot = slots_[index];
    slot.state = Slot::State::Taken;
    if (!slot.job->Aborted) finished.push_back(std::move(slot.job));
  }
  done_.clear();
  taken_ = slots_.size();
  return finished;
}
