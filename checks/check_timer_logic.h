#pragma once

#include <cstdint>
#include <optional>

// The tick handler of the automatic check timer, without the window: two counters and
// the decision which site, if any, a tick hands to the check queue. One object per
// process; the counters are never reset by re-arming the timer or by changes to the
// site collection.
class CheckTimerLogic {
 public:
  // The id of the window's check timer, shared with the window.
  static constexpr unsigned kTimerId = 1;

  struct TickInputs {
    std::uint32_t TimerInterval = 0;  // seconds, from the stored options
    bool QueueIdle = true;            // the check queue's idle test
    std::int32_t SiteCount = 0;       // sites in the collection now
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
