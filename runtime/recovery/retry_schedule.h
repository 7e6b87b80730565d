// How long to wait before loading a page that failed again: short at first, so that a site that
// comes back within seconds is met before the window is even shown, then longer, up to a cap.
#pragma once

#include <chrono>

#include "runtime/recovery/load_timings.h"

namespace playnook::recovery {

inline constexpr std::chrono::milliseconds kRetryDelayCap{kRetryCap};

// The wait after the `failures`-th failed load in a row (counted from 1).
std::chrono::milliseconds retry_delay(unsigned failures);

}  // namespace playnook::recovery
