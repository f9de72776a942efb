/*
 * Runs CheckQueue on sites whose downloads fail without any network and compares the started and
 * finished events that a RecordingListener collected. The test thread enqueues, stops or destroys
 * while the queue's worker delivers the events. Where a stop or destruction has to land in the
 * middle of a check, the test holds the worker inside one site's start event, acts, and then
 * releases it. Events are compared only once the queue is idle or gone, so no late event can slip
 * past.
 */
#include "checks/check_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/checks/recording_listener.h"

namespace {

using Events = std::vector<std::string>;

// Sites whose download fails at once ("http://" cannot be opened), so every check is
// over as soon as its events have been delivered.
class CheckQueueTest : public ::testing::Test {
 protected:
  Site& AddSite(const std::string& name) {
    // Each site has its own allocation, so references handed out earlier stay valid when the
    // vector grows.
    sites_.push_back(std::make_unique<Site>());
    sites_.back()->Name = name;
    return *sites_.back();
  }

  void EnqueueAll() {
    for (auto& site : sites_) queue_->Enqueue(*site, &listener_);
  }

  // Bounded so that a broken queue fails the test instead of hanging it.
  bool WaitUntilIdle() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!queue_->IsIdle()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Expected events for checks that never overlap: Alpha, Bravo gives started Alpha, finished
  // Alpha, started Bravo, finished Bravo.
  static Events Checked(const std::vector<std::string>& names) {
    Events events;
    for (const auto& name : names) {
      events.push_back("started " + name);
      events.push_back("finished " + name);
    }
    return events;
  }

  // Members are destroyed in reverse order, so queue_ has to stay last: its worker ends while the
  // lock, listener and sites it uses still exist.
  std::recursive_mutex data_lock_;
  RecordingListener listener_;
  std::vector<std::unique_ptr<Site>> sites_;
  // These workers never wait on the network, so a worker that is not joined is a fault
  // whatever the machine's load: the stop bound only keeps a broken queue from hanging.
  std::unique_ptr<CheckQueue> queue_ = std::make_unique<CheckQueue>(data_lock_, std::chrono::seconds(60));
};

TEST_F(CheckQueueTest, ChecksRunStrictlyInTheOrderTheyWereRequested) {
  for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"}) AddSite(name);
  EnqueueAll();
  ASSERT_TRUE(WaitUntilIdle()) << "the checks never ended; still pending: " << queue_->PendingCount();
  EXPECT_EQ(listener_.Events(), Checked({"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));
}

TEST_F(CheckQueueTest, EnqueueMakesTheSiteItsJobsOriginAndListener) {
  Site& site = AddSite("Alpha");
  queue_->Enqueue(site, &listener_);
  // The check may be waiting, running or over at this point, so both values must be set before
  // Enqueue returns and survive the end of the check.
  EXPECT_EQ(site.Origin, site.Id);
  EXPECT_EQ(site.Listener.load(), &listener_);
  ASSERT_TRUE(WaitUntilIdle()) << "the checks never ended; still pending: " << queue_->PendingCount();
}

TEST_F(CheckQueueTest, TheSameSiteRequestedTwiceIsCheckedTwice) {
  Site& site = AddSite("Alpha");
  queue_->Enqueue(site, &listener_);
  // A repeated request is not merged with the first, even if that one is still waiting.
  queue_->Enqueue(site, &listener_);
  ASSERT_TRUE(WaitUntilIdle()) << "the checks never ended; still pending: " << queue_->PendingCount();
  EXPECT_EQ(listener_.Events(), Checked({"Alpha", "Alpha"}));
}

TEST_F(CheckQueueTest, QueueIsBusyWhileAJobRunsOrWaits) {
  EXPECT_TRUE(queue_->IsIdle());
  AddSite("Alpha");
  AddSite("Bravo");
  // Set before anything is enqueued; otherwise the worker could be past Alpha's start before the
  // hold applies.
  listener_.HoldStartOf("Alpha");
  EnqueueAll();
  ASSERT_TRUE(listener_.WaitUntilHeld()) << "the first check never started";
  EXPECT_FALSE(queue_->IsIdle());
  // The running job counts as pending: Alpha, held in its start, plus the waiting Bravo make 2.
  EXPECT_EQ(queue_->PendingCount(), 2u);
  listener_.Release();
  ASSERT_TRUE(WaitUntilIdle()) << "the checks never ended; still pending: " << queue_->PendingCount();
  EXPECT_EQ(queue_->PendingCount(), 0u);
}

TEST_F(CheckQueueTest, StopWhileNothingRunsDoesNotDropTheNextRequests) {
  // With no check to end, the stop must leave nothing behind that would swallow Alpha or Bravo
  // later.
  queue_->StopChecks(false);
  AddSite("Alpha");
  AddSite("Bravo");
  EnqueueAll();
  ASSERT_TRUE(WaitUntilIdle()) << "the checks never ended; still pending: " << queue_->PendingCount();
  EXPECT_EQ(listener_.Events(), Checked({"Alpha", "Bravo"}));
}

TEST_F(CheckQueueTest, StopDuringACheckAbortsItAndDropsTheWaitingJobs) {
  for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta"}) AddSite(name);
  listener_.HoldStartOf("Alpha");
  EnqueueAll();
  ASSERT_TRUE(listener_.WaitUntilHeld()) << "the first check never started";
  queue_->StopChecks(false);
  listener_.Release();
  ASSERT_TRUE(WaitUntilIdle()) << "the checks never ended; still pending: " << queue_->PendingCount();
  // Aborted while its start was announced: ended at once, without a download.
  EXPECT_EQ(listener_.Events(), Checked({"Alpha"}));
}

TEST_F(CheckQueueTest, StopWithDetachSilencesTheRunningCheck) {
  AddSite("Alpha");
  AddSite("Bravo");
  listener_.HoldStartOf("Alpha");
  EnqueueAll();
  ASSERT_TRUE(listener_.WaitUntilHeld()) << "the first check never started";
  // Passing true also detaches the listener: Alpha's start is already recorded, but its finish is
  // not delivered, and Bravo is dropped.
  queue_->StopChecks(true);
  listener_.Release();
  ASSERT_TRUE(WaitUntilIdle()) << "the checks never ended; still pending: " << queue_->PendingCount();
  EXPECT_EQ(listener_.Events(), Events({"started Alpha"}));
}

TEST_F(CheckQueueTest, CheckAllAfterStopKeepsTheJobsThatWereWaiting) {
  Site& alpha = AddSite("Alpha");
  Site& bravo = AddSite("Bravo");
  listener_.HoldStartOf("Alpha");
  queue_->Enqueue(alpha, &listener_);
  queue_->Enqueue(bravo, &listener_);
  ASSERT_TRUE(listener_.WaitUntilHeld()) << "the first check never started";
  queue_->StopChecks(false);
  // Requests made before the worker has acted on the stop cancel the dropping of waiting jobs.
  // Alpha's first check is still aborted, but the first Bravo stays, so four checks report.
  queue_->Enqueue(alpha, &listener_);
  queue_->Enqueue(bravo, &listener_);
  listener_.Release();
  ASSERT_TRUE(WaitUntilIdle()) << "the checks never ended; still pending: " << queue_->PendingCount();
  EXPECT_EQ(listener_.Events(), Checked({"Alpha", "Bravo", "Alpha", "Bravo"}));
}

TEST_F(CheckQueueTest, ChecksRequestedAfterAStopHasTakenEffectRunNormally) {
  AddSite("Alpha");
  AddSite("Bravo");
  listener_.HoldStartOf("Alpha");
  EnqueueAll();
  ASSERT_TRUE(listener_.WaitUntilHeld()) << "the first check never started";
  queue_->StopChecks(false);
  listener_.Release();
  ASSERT_TRUE(WaitUntilIdle()) << "the checks never ended; still pending: " << queue_->PendingCount();
  // The stop has already dropped the first Bravo, so the single Bravo expected below comes from
  // this request.
  queue_->Enqueue(*sites_[1], &listener_);
  ASSERT_TRUE(WaitUntilIdle()) << "the checks never ended; still pending: " << queue_->PendingCount();
  EXPECT_EQ(listener_.Events(), Checked({"Alpha", "Bravo"}));
}

TEST_F(CheckQueueTest, DestroyingTheQueueAbortsDetachesAndDropsEverything) {
  for (const char* name : {"Alpha", "Bravo", "Charlie"}) AddSite(name);
  listener_.HoldStartOf("Alpha");
  EnqueueAll();
  ASSERT_TRUE(listener_.WaitUntilHeld()) << "the first check never started";
  // The count is shared by all queues in the process, so it is compared with its earlier value,
  // not with 0.
  const std::uint32_t abandoned = CheckQueue::AbandonedWorkers();
  // Destruction waits for the worker, which is held in the listener, so it needs its own thread
  // while this one does the release.
  std::thread destroyer([this] { queue_.reset(); });
  // Releasing only after the abort is seen keeps the check from ending normally first. The result
  // is asserted after the join, because leaving the test with a joinable thread would terminate
  // the process.
  const bool aborted = listener_.WaitUntilHeldJobAborted();
  listener_.Release();
  destroyer.join();
  EXPECT_TRUE(aborted) << "destroying the queue did not abort the running check";
  // The queue is gone: no event may arrive any more, and none did after the start.
  EXPECT_EQ(listener_.Events(), Events({"started Alpha"}));
  EXPECT_EQ(CheckQueue::AbandonedWorkers(), abandoned) << "the worker was left instead of joined";
}

TEST_F(CheckQueueTest, DestroyingAnIdleQueueEndsItsWorker) {
  const std::uint32_t abandoned = CheckQueue::AbandonedWorkers();
  // No job was ever given, so the worker must end from its idle wait, with no check to abort.
  queue_.reset();
  EXPECT_EQ(CheckQueue::AbandonedWorkers(), abandoned) << "the idle worker was left instead of joined";
}

}  // namespace
