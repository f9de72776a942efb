#include "checks/check_timer_logic.h"

std::optional<std::int32_t> CheckTimerLogic::OnTick(unsigned timer_id, const TickInputs& inputs) {
  if (timer_id != kTimerId) return std::nullopt;
  const std::uint32_t previous = seconds_since_check_;
  seconds_since_check_ = previous + 1;
  if (previous <= inputs.TimerInterval) return std::nullopt;
  // The counter keeps running while the queue is busy, so the first tick after it has
  // emptied requests the next site at once.
  if (!inputs.QueueIdle) return std::nullopt;
  if (next_site_ >= inputs.SiteCount) next_site_ = 0;
  std::optional<std::int32_t> site;
  if (next_site_ < inputs.SiteCount) site = next_site_;
  ++next_site_;
  seconds_since_check_ = 0;
  return site;
}
