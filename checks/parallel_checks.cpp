/*
 * Shares a list of site checks out over worker threads, grouped by server. The constructor puts
 * the jobs in line per server and starts the threads; a worker takes the ready server whose next
 * job is earliest in the list, runs the check outside mutex_ and notes its index in done_, from
 * which Next hands jobs to the caller. Stop ends this, and TakeFinished then collects what is left
 * in done_.
 */
#include "checks/parallel_checks.h"

#include <algorithm>
#include <unordered_map>

#include "base/web_address.h"

ParallelChecks::ParallelChecks(std::vector<Job> jobs, const Limits& limits) : limits_(limits) {
  slots_.reserve(jobs.size());
  std::unordered_map<std::string, std::size_t> server_index;
  for (Job& job : jobs) {
    const std::size_t index = slots_.size();
    Slot& slot = slots_.emplace_back();
    const auto [found, added] = server_index.try_emplace(ServerOf(job->DataUrl), servers_.size());
    if (added) servers_.emplace_back();
    slot.server = found->second;
    servers_[slot.server].waiting.push_back(index);
    job->Listener = &gate_;
    slot.job = std::move(job);
  }
  waiting_ = slots_.size();
  const Clock::time_point now = Clock::now();
  for (std::size_t server = 0; server < servers_.size(); ++server) Queue(server, now);
  // At least one worker, but no more than jobs: a limit of 32 with 5 jobs starts 5 threads, and an
  // empty list starts none.
  const std::size_t count =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(limits_.Workers, 1)), slots_.size());
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
}

ParallelChecks::~ParallelChecks() {
  Stop();
  for (std::thread& worker : workers_) worker.join();
}

void ParallelChecks::Queue(std::size_t index, Clock::time_point now) {
  Server& server = servers_[index];
  // The queued flag keeps a server to one entry in ready_ and spaced_ together, so its
  // waiting.front() cannot change while that entry stands.
  if (server.queued || server.waiting.empty() || server.running >= std::max(limits_.PerServer, 1)) return;
  server.queued = true;
  if (server.next_start > now) {
    spaced_.emplace(server.next_start, index);
  } else {
    ready_.emplace(server.waiting.front(), index);
  }
}

void ParallelChecks::Unspace(Clock::time_point now) {
  while (!spaced_.empty() && spaced_.top().first <= now) {
    const std::size_t index = spaced_.top().second;
    spaced_.pop();
    ready_.emplace(servers_[index].waiting.front(), index);
  }
}

void ParallelChecks::WakeForMoreWork() {
  // One timed waiter is enough for spaced_; a second worker would only wake for the same moment.
  if (!ready_.empty() || (!spaced_.empty() && !timed_waiter_)) work_.notify_one();
}

void ParallelChecks::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return;
    Unspace(Clock::now());
    if (ready_.empty()) {
      // Nothing left to start: whatever runs is another worker's.
      if (waiting_ == 0) return;
      if (!spaced_.empty() && !timed_waiter_) {
        timed_waiter_ = true;
        work_.wait_until(lock, spaced_.top().first);
        // Cleared on waking, so that when this worker goes off to run a check, WakeForMoreWork can
        // get another to watch the clock.
        timed_waiter_ = false;
      } else {
        work_.wait(lock);
      }
      continue;
    }
    const auto [index, server_index] = ready_.top();
    ready_.pop();
    Server& server = servers_[server_index];
    server.queued = false;
    // The front is the slot just taken from ready_, as the entry was made from it.
    server.waiting.pop_front();
    ++server.running;
    --waiting_;
    const Clock::time_point now = Clock::now();
    server.next_start = now + limits_.ServerSpacing;
    // Files the server again before the check runs, so that other workers can start its next job
    // meanwhile, within PerServer and the spacing.
    Queue(server_index, now);
    WakeForMoreWork();
    Slot& slot = slots_[index];
    slot.running = true;
    ++running_;
    Site& job = *slot.job;

    lock.unlock();
    job.Run();
    // The page is no longer needed once the headlines are cut out of it.
    std::string().swap(job.Fetcher.DownloadedBody);
    lock.lock();

    --server.running;
    --running_;
    slot.running = false;
    done_.push_back(index);
    // This worker takes the server's next check itself, if it is the first in line.
    Queue(server_index, Clock::now());
    // With one entry in ready_ this worker loops round and takes it; only a second one needs
    // another thread.
    if (ready_.size() > 1) work_.notify_one();
    finished_.notify_all();
  }
}

ParallelChecks::Wait ParallelChecks::Next(Job& job, Clock::time_point until) {
  std::unique_lock lock(mutex_);
  const bool ready =
      finished_.wait_until(lock, until, [&] { return stopping_ || taken_ == slots_.size() || !done_.empty(); });
  // Tested before done_, so after Stop even ended checks are not handed out here but left for
  // TakeFinished.
  if (stopping_ || taken_ == slots_.size()) return Wait::AllTaken;
  if (!ready) return Wait::TimedOut;
  Slot& slot = slots_[done_.front()];
  done_.pop_front();
  ++taken_;
  slot.taken = true;
  job = std::move(slot.job);
  return Wait::Finished;
}

void ParallelChecks::Stop() {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  stopping_ = true;
  stop_requested_ = true;
  for (Slot& slot : slots_) {
    // Only running slots are touched, since a job already handed out has left its slot's pointer
    // null.
    if (slot.running) slot.job->Abort(false);
  }
  work_.notify_all();
  finished_.notify_all();
}

std::vector<ParallelChecks::Job> ParallelChecks::TakeFinished() {
  std::unique_lock lock(mutex_);
  // Workers append to done_ in the same locked step that lowers running_, so at 0 the list is
  // complete.
  finished_.wait(lock, [&] { return running_ == 0; });
  std::vector<Job> finished;
  for (const std::size_t index : done_) {
    Slot& slot = slots_[index];
    slot.taken = true;
    if (!slot.job->Aborted) finished.push_back(std::move(slot.job));
  }
  done_.clear();
  taken_ = slots_.size();
  return finished;
}
