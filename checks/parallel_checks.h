#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/site.h"

// Checks many sites at once for a headless run: up to |workers| checks at a time on
// threads of its own, never two to the same server, started in the order given, while
// the caller takes each job back as soon as its check ends, so that a slow site holds
// back no result of another. The window program keeps its one check at a time
// (CheckQueue); jobs here have no listener.
class ParallelChecks {
 public:
  using Clock = std::chrono::steady_clock;
  using Job = std::unique_ptr<Site>;

  ParallelChecks(std::vector<Job> jobs, int workers);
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
    std::string server;  // ServerOf the job's address
    enum class State { Waiting, Running, Done, Taken } state = State::Waiting;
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
  // The first waiting slot whose server is free, or npos; under mutex_.
  std::size_t NextToStart() const;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::vector<std::string> busy_servers_;  // few: one per running check
  std::deque<std::size_t> done_;  // checked and not taken, in the order they ended
  std::size_t taken_ = 0;
  std::size_t first_waiting_ = 0;  // no waiting slot before it
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::atomic<bool> stop_requested_{false};
  StartGate gate_{stop_requested_};
  std::vector<std::thread> workers_;
};
