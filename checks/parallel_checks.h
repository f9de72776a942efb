#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/site.h"

// Checks many sites at once for a headless run: up to Limits::Workers checks at a time on
// threads of its own, at most Limits::PerServer of them to one server, each server's
// checks started at least Limits::ServerSpacing apart, in the order given, while the
// caller takes each job back as soon as its check ends, so that a slow site holds back
// no result of another. The window program keeps its one check at a time (CheckQueue);
// jobs here have no listener.
//
// How it works: under mutex_, every server keeps its waiting jobs in order and how many
// of its checks run. A server that may start one more is in ready_, ordered by the place
// of its next job in the list, or in spaced_ until its spacing is over; a worker takes
// the first of ready_ at once. Only as many workers are woken as there are checks that
// may start (one each), and the caller has a condition of its own.
class ParallelChecks {
 public:
  using Clock = std::chrono::steady_clock;
  using Job = std::unique_ptr<Site>;

  struct Limits {
    int Workers = 32;
    int PerServer = 6;
    Clock::duration ServerSpacing{0};
  };

  ParallelChecks(std::vector<Job> jobs, const Limits& limits);
  // Stops (see Stop) and waits for the workers.
  ~ParallelChecks();
  ParallelChecks(const ParallelChecks&) = delete;
  ParallelChecks& operator=(const ParallelChecks&) = delete;

  enum class Wait { Finished, TimedOut, AllTaken };
  // Waits until a job not taken yet has been checked and puts it in |job| (the one whose
  // check ended first), or until |until|. AllTaken once every job was taken, or after Stop.
  Wait Next(Job& job, Clock::time_point until);
  // Starts no more checks and aborts the running ones; any thread.
  void Stop();
  // After Stop: every job whose check ended without an abort and was not taken yet, in
  // the order the checks ended. Waits for the running checks to end.
  std::vector<Job> TakeFinished();

 private:
  struct Slot {
    Job job;
    std::size_t server = 0;  // index into servers_
    bool running = false;
    bool taken = false;
  };
  struct Server {
    std::deque<std::size_t> waiting;  // slots, in list order
    int running = 0;
    bool queued = false;  // in ready_ or spaced_
    Clock::time_point next_start{};
  };

  // Aborts a check that starts after Stop: Run clears the abort flags as it begins.
  class StartGate final : public CheckListener {
   public:
    explicit StartGate(const std::atomic<bool>& stop) : stop_(stop) {}
    void Notify(int event, Site* job, std::int32_t) override {
      if (event == CheckStarted && job != nullptr && stop_) job->Abort(false);
    }

   private:
    const std::atomic<bool>& stop_;
  };

  void Work();
  // Files |server| in ready_ or spaced_ when it may start another check; under mutex_.
  void Queue(std::size_t server, Clock::time_point now);
  // Moves the servers whose spacing is over to ready_; under mutex_.
  void Unspace(Clock::time_point now);
  // Wakes one more worker when there is a check for it; under mutex_.
  void WakeForMoreWork();

  const Limits limits_;
  std::mutex mutex_;
  std::condition_variable work_;      // workers
  std::condition_variable finished_;  // Next and TakeFinished
  std::vector<Slot> slots_;
  std::vector<Server> servers_;
  using Entry = std::pair<std::size_t, std::size_t>;  // (next slot, server)
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> ready_;
  using Spaced = std::pair<Clock::time_point, std::size_t>;  // (next start, server)
  std::priority_queue<Spaced, std::vector<Spaced>, std::greater<>> spaced_;
  bool timed_waiter_ = false;  // a worker waits for the first of spaced_
  std::size_t waiting_ = 0;    // slots not started
  std::deque<std::size_t> done_;  // checked and not taken, in the order they ended
  std::size_t taken_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::atomic<bool> stop_requested_{false};
  StartGate gate_{stop_requested_};
  std::vector<std::thread> workers_;
};
