#include "checks/check_timer_logic.h"

std::optional<std::int32_t> CheckTimerLogic::OnTick(unsigned timer_id, const TickInputs& inputs) {
  if (timer_id != kTimerId) return std::nullopt;
  const std::uint32_t previous = seconds_since_check_;
  seconds_since_check_ = previous + 1;
  if (previous <= inputs.TimerInterval) return std::nullopt;
  // The counter keeps running while the queue is busy, so the first tick after it has
  // emptied requests the next site at once.
  if (!inputs.QueueIdle) return std::nullopt;
  const std::int32_t count = inputs.SiteCount;
  if (next_site_ >= count) next_site_ = 0;
  std::optional<std::int32_t> site;
  if (next_site_ < count) {
    SiteTiming timing;
    if (inputs.SiteAt) timing = inputs.SiteAt(next_site_);
    // Sites whose server asked to wait are passed over, in turn; when all did, none is.
    for (std::int32_t passed = 0; timing.Deferred && passed < count; ++passed) {
      next_site_ = next_site_ + 1 < count ? next_site_ + 1 : 0;
      timing = inputs.SiteAt(next_site_);
    }
    if (!timing.Deferred) {
      // Too recent: wait as for a busy queue, with the counter still running.
      if (timing.LastRequested && inputs.Now - *timing.LastRequested < kMinimumRequestGap) return std::nullopt;
      site = next_site_;
    }
  }
  ++next_site_;
  seconds_since_check_ = 0;
  return site;
}
