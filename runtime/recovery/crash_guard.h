// Decides whether a page whose process ended is loaded again: a page that takes its process down
// as it loads would otherwise be reloaded in a tight loop.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

#include "runtime/recovery/load_timings.h"

namespace playnook::recovery {

class CrashGuard {
 public:
  using Clock = std::chrono::steady_clock;

  explicit CrashGuard(std::size_t limit = kCrashReloads, Clock::duration window = kCrashWindow)
      : limit_(limit), window_(window) {}

  // True, and counted, when fewer than `limit` reloads were allowed in the `window` before `now`.
  bool allow_reload(Clock::time_point now);

 private:
  std::size_t limit_;
  Clock::duration window_;
  std::deque<Clock::time_point> reloads_;
};

}  // namespace playnook::recovery
