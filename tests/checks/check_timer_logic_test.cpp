#include "checks/check_timer_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace {

struct Request {
  int tick;  // 1 for the first tick
  std::int32_t site;
  friend bool operator==(const Request&, const Request&) = default;
};

void PrintTo(const Request& request, std::ostream* out) {
  *out << "{tick " << request.tick << ", site " << request.site << "}";
}

// A tick without the sites' timing: no site was requested before or asked to wait.
CheckTimerLogic::TickInputs Inputs(std::uint32_t interval, bool idle, std::int32_t sites) {
  CheckTimerLogic::TickInputs inputs;
  inputs.TimerInterval = interval;
  inputs.QueueIdle = idle;
  inputs.SiteCount = sites;
  return inputs;
}

// Runs |ticks| one-second ticks of timer 1; |busy| says whether the queue is busy at a tick.
std::vector<Request> RunTicks(CheckTimerLogic& logic, int ticks, std::uint32_t interval, std::int32_t sites,
                              const std::function<bool(int)>& busy = [](int) { return false; }, int first_tick = 1) {
  std::vector<Request> requests;
  for (int tick = first_tick; tick < first_tick + ticks; ++tick) {
    const auto site = logic.OnTick(CheckTimerLogic::kTimerId, Inputs(interval, !busy(tick), sites));
    if (site) requests.push_back({tick, *site});
  }
  return requests;
}

TEST(CheckTimerLogic, RequestsComeEveryIntervalPlusTwoTicksInCollectionOrder) {
  struct Case {
    std::uint32_t interval;
    std::vector<Request> expected;  // over 30 ticks, three sites
  };
  const Case cases[] = {
      {0, {{2, 0}, {4, 1}, {6, 2}, {8, 0}, {10, 1}, {12, 2}, {14, 0}, {16, 1}, {18, 2}, {20, 0},
           {22, 1}, {24, 2}, {26, 0}, {28, 1}, {30, 2}}},
      {10, {{12, 0}, {24, 1}}},
      {28, {{30, 0}}},
      {4294967295u, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("interval " + std::to_string(c.interval));
    CheckTimerLogic logic;
    EXPECT_EQ(RunTicks(logic, 30, c.interval, 3), c.expected);
  }
}

TEST(CheckTimerLogic, MaximumIntervalNeverRequestsEvenAfterTheCounterWraps) {
  CheckTimerLogic logic;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_FALSE(logic.OnTick(CheckTimerLogic::kTimerId, Inputs(4294967295u, true, 3)));
  }
  EXPECT_EQ(logic.SecondsSinceCheck(), 1000u);
}

TEST(CheckTimerLogic, SuccessiveRequestsWalkTheSitesRoundRobin) {
  CheckTimerLogic logic;
  std::vector<std::int32_t> order;
  for (const Request& request : RunTicks(logic, 16, 0, 3)) order.push_back(request.site);
  EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 2, 0, 1, 2, 0, 1}));
}

TEST(CheckTimerLogic, ACollectionThatShrankBelowNextSiteStartsAgainAtTheFirstSite) {
  CheckTimerLogic logic;
  RunTicks(logic, 10, 0, 8);  // requests sites 0 to 4
  ASSERT_EQ(logic.NextSite(), 5);
  EXPECT_EQ(RunTicks(logic, 4, 0, 3, [](int) { return false; }, 11), (std::vector<Request>{{12, 0}, {14, 1}}));
}

TEST(CheckTimerLogic, ABusyQueueDelaysTheRequestUntilTheFirstIdleTick) {
  CheckTimerLogic logic;
  // Busy from tick 1 to 9: the counter passes the interval of 2 at tick 4 and keeps
  // counting; tick 10 is the first idle one and requests at once.
  const auto requests = RunTicks(logic, 14, 2, 3, [](int tick) { return tick < 10; });
  EXPECT_EQ(requests, (std::vector<Request>{{10, 0}, {14, 1}}));
}

TEST(CheckTimerLogic, AnEmptyCollectionRequestsNothingButStillRestartsTheCounter) {
  CheckTimerLogic logic;
  for (int tick = 1; tick <= 7; ++tick) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    EXPECT_FALSE(logic.OnTick(CheckTimerLogic::kTimerId, Inputs(1, true, 0)));
    // Interval 1: the counter restarts at 0 on every third tick.
    EXPECT_EQ(logic.SecondsSinceCheck(), tick % 3 == 0 ? 0u : static_cast<std::uint32_t>(tick % 3));
  }
}

TEST(CheckTimerLogic, TicksOfOtherTimersChangeNeitherCounter) {
  CheckTimerLogic logic;
  RunTicks(logic, 3, 0, 3);
  const std::uint32_t seconds = logic.SecondsSinceCheck();
  const std::int32_t next = logic.NextSite();
  for (unsigned id : {0u, 2u, 1000u}) {
    EXPECT_FALSE(logic.OnTick(id, Inputs(0, true, 3)));
  }
  EXPECT_EQ(logic.SecondsSinceCheck(), seconds);
  EXPECT_EQ(logic.NextSite(), next);
}

// The same ticks with the sites' timing: each request stamps its site at the tick's
// second, |user| requests (a Get) stamp theirs, and |deferred| sites asked to wait.
struct Sites {
  std::int32_t count = 3;
  std::vector<std::pair<int, std::int32_t>> user;  // (tick, site) of a Get
  std::vector<std::int32_t> deferred;
};

std::vector<Request> RunTimedTicks(CheckTimerLogic& logic, int ticks, std::uint32_t interval, const Sites& sites) {
  using Clock = CheckTimerLogic::Clock;
  const auto at = [](int tick) { return Clock::time_point(std::chrono::seconds(tick)); };
  std::vector<std::optional<Clock::time_point>> last(static_cast<std::size_t>(sites.count));
  std::vector<Request> requests;
  for (int tick = 1; tick <= ticks; ++tick) {
    for (const auto& [when, site] : sites.user) {
      if (when == tick) last[static_cast<std::size_t>(site)] = at(tick);
    }
    CheckTimerLogic::TickInputs inputs = Inputs(interval, true, sites.count);
    inputs.Now = at(tick);
    inputs.SiteAt = [&](std::int32_t index) {
      const bool deferred =
          std::find(sites.deferred.begin(), sites.deferred.end(), index) != sites.deferred.end();
      return CheckTimerLogic::SiteTiming{deferred, last[static_cast<std::size_t>(index)]};
    };
    if (const auto site = logic.OnTick(CheckTimerLogic::kTimerId, inputs)) {
      requests.push_back({tick, *site});
      last[static_cast<std::size_t>(*site)] = at(tick);
    }
  }
  return requests;
}

TEST(CheckTimerLogic, NoSiteIsRequestedAgainWithinAMinuteAndWaitingServersArePassedOver) {
  struct Case {
    const char* name;
    std::uint32_t interval;
    Sites sites;
    std::vector<Request> expected;  // over 130 ticks
  };
  const Case cases[] = {
      {"one site at interval 0: once a minute, not every 2 seconds", 0, {1, {}, {}},
       {{2, 0}, {62, 0}, {122, 0}}},
      {"three sites at interval 0: the fourth request waits for the first site's minute", 0, {3, {}, {}},
       {{2, 0}, {4, 1}, {6, 2}, {62, 0}, {64, 1}, {66, 2}, {122, 0}, {124, 1}, {126, 2}}},
      {"an interval past the minute is not held back", 70, {1, {}, {}}, {{72, 0}}},
      {"a Get counts as a request", 0, {2, {{3, 1}}, {}}, {{2, 0}, {63, 1}, {65, 0}, {123, 1}, {125, 0}}},
      {"a site whose server asked to wait is passed over", 0, {3, {}, {1}},
       {{2, 0}, {4, 2}, {62, 0}, {64, 2}, {122, 0}, {124, 2}}},
      {"when every server asked to wait, nothing is requested", 0, {2, {}, {0, 1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckTimerLogic logic;
    EXPECT_EQ(RunTimedTicks(logic, 130, c.interval, c.sites), c.expected);
  }
}

TEST(CheckTimerLogic, RequestsAfterALongCheckAllComeOnTheFirstIdleTick) {
  CheckTimerLogic logic;
  // Interval 3: first request at tick 5. Then a long "Check All" keeps the queue busy
  // from tick 6 to 20; the next request comes at tick 21, the one after 5 ticks later.
  const auto requests = RunTicks(logic, 26, 3, 4, [](int tick) { return tick >= 6 && tick <= 20; });
  EXPECT_EQ(requests, (std::vector<Request>{{5, 0}, {21, 1}, {26, 2}}));
}

}  // namespace
