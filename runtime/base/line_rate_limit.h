// A log line that anyone can make the host write (one per request of a page) is written at most
// a few times per interval; the rest are counted and told as one summary line per interval.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace playnook::base {

class LineRateLimit {
 public:
  using Clock = std::chrono::steady_clock;

  struct Decision {
    // Lines held back in the interval that ended before this one: write their summary first.
    std::size_t summary = 0;
    // Whether to write the line itself.
    bool write = false;
    // The line was held back and the first of its interval: the summary is due at this time
    // (its interval's end), unless another line tells it before.
    std::optional<Clock::time_point> summary_due;
  };

  LineRateLimit(std::size_t lines_per_interval, std::chrono::milliseconds interval)
      : lines_per_interval_(lines_per_interval), interval_(interval) {}

  // One more line at `now`.
  Decision admit(Clock::time_point now);
  // The count of lines held back in intervals that have ended by `now`, once; 0 when none.
  std::size_t take_summary(Clock::time_point now);

  std::chrono::milliseconds interval() const { return interval_; }

 private:
  void start_interval_if_due(Clock::time_point now);
  // The interval's held lines become the next summary's; its counts start again.
  void end_interval();

  std::size_t lines_per_interval_;
  std::chrono::milliseconds interval_;
  std::optional<Clock::time_point> interval_start_;
  std::size_t written_ = 0;
  std::size_t held_ = 0;        // held back in the current interval
  std::size_t held_ended_ = 0;  // held back in the interval that ended, not yet told
};

}  // namespace playnook::base
