#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// The tick handler of the automatic check timer, without the window: two counters and
// the decision which site, if any, a tick hands to the check queue. One object per
// process; the counters are never reset by re-arming the timer or by changes to the
// site collection.
//
// Politeness: the timer passes over a site whose server asked to wait, and never requests
// a site again less than kMinimumRequestGap after its last request (by anyone): when the
// site next in turn is that recent, the tick stops as when the queue is busy, and the
// request follows once the gap is over. An interval of 0 would otherwise ask one site
// for its page every 2 seconds.
class CheckTimerLogic {
 public:
  using Clock = std::chrono::steady_clock;

  // The id of the window's check timer, shared with the window.
  static constexpr unsigned kTimerId = 1;
  static constexpr std::chrono::seconds kMinimumRequestGap{60};

  // What the tick needs to know of the site at an index.
  struct SiteTiming {
    bool Deferred = false;                      // its server asked to wait
    std::optional<Clock::time_point> LastRequested;  // by the timer or by the user
  };

  struct TickInputs {
    std::uint32_t TimerInterval = 0;  // seconds, from the stored options
    bool QueueIdle = true;            // the check queue's idle test
    std::int32_t SiteCount = 0;       // sites in the collection now
    Clock::time_point Now{};
    // The site at an index below SiteCount; none: no site was ever requested or deferred.
    std::function<SiteTiming(std::int32_t)> SiteAt;
  };

  // One WM_TIMER tick. Ticks of other timers change nothing. The result is the index
  // of the site to enqueue. The caller keeps the data lock from reading SiteCount until
  // it has enqueued that site, so that the index still names a site.
  std::optional<std::int32_t> OnTick(unsigned timer_id, const TickInputs& inputs);

  std::uint32_t SecondsSinceCheck() const { return seconds_since_check_; }
  std::int32_t NextSite() const { return next_site_; }

 private:
  std::uint32_t seconds_since_check_ = 0;
  std::int32_t next_site_ = 0;
};
