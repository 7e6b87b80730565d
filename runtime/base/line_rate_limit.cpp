/*
 * Counts lines in intervals that open with a line, not on a fixed clock. The count held back in an
 * ended interval goes out once, through the next admit or through take_summary if that comes
 * first.
 */
#include "runtime/base/line_rate_limit.h"

namespace playnook::base {

void LineRateLimit::end_interval() {
  held_ended_ += held_;
  held_ = 0;
  written_ = 0;
}

void LineRateLimit::start_interval_if_due(Clock::time_point now) {
  if (interval_start_ && now - *interval_start_ < interval_) return;
  end_interval();
  interval_start_ = now;
}

LineRateLimit::Decision LineRateLimit::admit(Clock::time_point now) {
  start_interval_if_due(now);
  Decision decision;
  decision.summary = held_ended_;
  held_ended_ = 0;
  if (written_ < lines_per_interval_) {
    ++written_;
    decision.write = true;
  } else if (held_++ == 0) {
    decision.summary_due = *interval_start_ + interval_;
  }
  return decision;
}

std::size_t LineRateLimit::take_summary(Clock::time_point now) {
  if (interval_start_ && now - *interval_start_ >= interval_) {
    end_interval();
    // The next line then opens an interval at its own time.
    interval_start_.reset();
  }
  const std::size_t told = held_ended_;
  held_ended_ = 0;
  return told;
}

}  // namespace playnook::base
