#include "checks/check_queue.h"

#include <chrono>
#include <ctime>
#include <utility>

namespace {

std::atomic<std::uint32_t> g_abandoned_workers{0};

}  // namespace

struct CheckQueue::Job {
  Job(const Site& copied, CheckListener* target) : site(copied), listener(target) {}

  // QueueLock held. Remembered because Run clears Aborted as it starts: an abort that
  // lands between the worker taking the job and Run's start is applied again when the
  // job announces itself.
  void Abort(bool detach) {
    int request = detach ? kAbortDetached : kAbort;
    if (abort_request < request) abort_request = request;
    site.Abort(detach);
  }

  static constexpr int kAbort = 1;
  static constexpr int kAbortDetached = 2;

  Site site;
  CheckListener* listener;  // the listener given to Enqueue; site.Listener is the gate
  std::atomic<int> abort_request{0};
};

// Stands between a job and its listener, so that closing it at destruction guarantees
// that no event is being delivered and none will be.
class CheckQueue::Gate final : public CheckListener {
 public:
  // Worker thread, before each Run.
  void SetJob(Job* job) {
    std::lock_guard lock(mutex_);
    job_ = job;
  }

  void Notify(int event, Site* job, std::int32_t percent) override {
    CheckListener* target = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (closed_ || job_ == nullptr) return;
      if (event == CheckStarted && job_->abort_request != 0) {
        const bool detach = job_->abort_request == Job::kAbortDetached;
        job_->site.Abort(detach);
        if (detach) return;
      }
      target = job_->listener;
      if (target == nullptr) return;
      ++in_flight_;
    }
    target->Notify(event, job, percent);
    {
      std::lock_guard lock(mutex_);
      --in_flight_;
    }
    idle_.notify_all();
  }

  // Waits for an event being delivered; no event passes afterwards.
  void Close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    idle_.wait(lock, [this] { return in_flight_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  Job* job_ = nullptr;
  int in_flight_ = 0;
  bool closed_ = false;
};

// Everything the worker touches, owned jointly by the queue and the worker thread.
struct CheckQueue::State {
  std::mutex QueueLock;
  std::condition_variable WakeEvent;  // waited on with "Jobs not empty or quit" re-tested
  std::deque<Job> Jobs;               // guarded by QueueLock
  std::atomic<std::size_t> JobCount{0};
  std::atomic<Job*> CurrentJob{nullptr};
  std::atomic<bool> ClearRequested{false};
  bool Quit = false;  // guarded by QueueLock
  Gate EventGate;

  std::condition_variable Exited;
  bool HasExited = false;  // guarded by QueueLock

  // QueueLock held; never called while a job runs.
  void DropAllJobs() {
    Jobs.clear();
    JobCount = 0;
  }
};

CheckQueue::CheckQueue(std::recursive_mutex& data_lock, std::chrono::milliseconds stop_bound)
    : state_(std::make_shared<State>()), data_lock_(data_lock), stop_bound_(stop_bound) {
  worker_ = std::thread(WorkerLoop, state_);
}

CheckQueue::~CheckQueue() {
  {
    std::lock_guard lock(state_->QueueLock);
    state_->Quit = true;
    if (Job* job = state_->CurrentJob) job->Abort(true);
  }
  state_->WakeEvent.notify_all();
  state_->EventGate.Close();

  std::unique_lock lock(state_->QueueLock);
  if (state_->Exited.wait_for(lock, stop_bound_, [this] { return state_->HasExited; })) {
    lock.unlock();
    worker_.join();
  } else {
    // Stuck in a network call that no abort reaches. It holds the state and talks to
    // no listener any more; it ends when the call does, or with the process.
    lock.unlock();
    worker_.detach();
    ++g_abandoned_workers;
  }
}

void CheckQueue::Enqueue(Site& site, CheckListener* listener, Deferred deferred) {
  std::lock_guard data(data_lock_);
  site.Listener = listener;
  site.Origin = site.Id;
  const bool pass_over = deferred == Deferred::PassOver;
  // A check that will make no request is none for the timer's minute either.
  if (!pass_over || !IsDeferred(site, static_cast<std::int64_t>(std::time(nullptr)))) {
    site.LastRequested = std::chrono::steady_clock::now();
  }
  {
    std::lock_guard lock(state_->QueueLock);
    // Cleared under the lock so that a drop the worker is making cannot take this job.
    state_->ClearRequested = false;
    Job& job = state_->Jobs.emplace_back(site, listener);
    job.site.Listener = &state_->EventGate;
    job.site.PassIfDeferred = pass_over;
    ++state_->JobCount;
  }
  state_->WakeEvent.notify_one();
}

bool CheckQueue::IsIdle() const { return state_->JobCount == 0; }

std::size_t CheckQueue::PendingCount() const { return state_->JobCount; }

void CheckQueue::StopChecks(bool detach) {
  state_->ClearRequested = true;
  std::lock_guard lock(state_->QueueLock);
  if (Job* job = state_->CurrentJob) job->Abort(detach);
}

std::uint32_t CheckQueue::AbandonedWorkers() { return g_abandoned_workers; }

void CheckQueue::WorkerLoop(std::shared_ptr<State> state) {
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock lock(state->QueueLock);
      if (state->ClearRequested) {
        state->DropAllJobs();
        state->ClearRequested = false;
      }
      state->WakeEvent.wait(lock, [&] { return state->Quit || !state->Jobs.empty(); });
      if (state->Quit) break;
      // A stop that came in while the worker slept drops this job too.
      if (state->ClearRequested) continue;
      job = &state->Jobs.front();
      state->CurrentJob = job;
    }
    state->EventGate.SetJob(job);
    job->site.Run();
    state->EventGate.SetJob(nullptr);
    {
      std::lock_guard lock(state->QueueLock);
      state->CurrentJob = nullptr;
      state->Jobs.pop_front();
      --state->JobCount;
    }
  }
  std::lock_guard lock(state->QueueLock);
  state->DropAllJobs();
  state->HasExited = true;
  state->Exited.notify_all();
}
