#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/check_listener.h"
#include "engine/site.h"

// Runs site checks one at a time on its own worker thread.
//
// How it works: Enqueue copies the site (under the data lock, then QueueLock) and appends
// the copy, the job, at the back of Jobs. The worker runs the front job outside every
// lock and removes it only after Run has returned, so Jobs is empty exactly when nothing
// runs or waits. Appending never moves the front job, so its address stays valid while
// it runs. StopChecks sets ClearRequested (looked at between jobs) and aborts CurrentJob
// under QueueLock; the worker clears CurrentJob before it destroys a job under QueueLock,
// so an abort never reaches a destroyed job.
//
// Events of a job go through a gate owned by the queue, which forwards them to the
// listener given to Enqueue. At destruction the gate is closed, which waits for an event
// being delivered and lets no later one through; then the worker is told to quit, the
// running check is aborted and detached, and the worker is joined for at most the stop
// bound. A worker still stuck in a network call after that (a connect that ignores every
// time-out) is left to finish on its own: it owns the shared state through a shared_ptr,
// so nothing it can touch is destroyed under it, and it reaches no listener any more.
// Because the destructor waits for an event being delivered, never destroy the queue
// while holding the data lock, and give it a listener that never waits for the thread
// that destroys the queue (the program's posts to its window and never sends). Then the
// queue may go while that thread's windows still exist; the listener must outlive it.
class CheckQueue {
 public:
  static constexpr std::chrono::milliseconds kDefaultStopBound{3000};

  // |data_lock| guards the site collection and every site's contents (taken before
  // QueueLock). Starts the worker thread at once.
  explicit CheckQueue(std::recursive_mutex& data_lock, std::chrono::milliseconds stop_bound = kDefaultStopBound);
  ~CheckQueue();
  CheckQueue(const CheckQueue&) = delete;
  CheckQueue& operator=(const CheckQueue&) = delete;

  // What a check of a site whose server asked to wait does: ask all the same (Get, which
  // the user asked for), or end at once without a request (Check All, a silent run).
  enum class Deferred { Request, PassOver };

  // Sets site.Listener, site.Origin and site.LastRequested and appends a copy of the
  // site. UI thread.
  void Enqueue(Site& site, CheckListener* listener, Deferred deferred = Deferred::Request);

  // True when no check runs and none waits. Lock-free; a stale answer is harmless.
  bool IsIdle() const;
  // Jobs waiting or running, the running one included.
  std::size_t PendingCount() const;

  // Drops the waiting jobs at the worker's next turn and aborts the running one;
  // |detach| also silences the running job's events.
  void StopChecks(bool detach);

  // How many workers, over the whole process, were still inside a check when their
  // queue's stop bound ran out and were left to end by themselves.
  static std::uint32_t AbandonedWorkers();

 private:
  struct Job;
  class Gate;
  struct State;

  static void WorkerLoop(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
  std::recursive_mutex& data_lock_;
  std::chrono::milliseconds stop_bound_;
  std::thread worker_;
};
