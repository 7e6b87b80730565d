/*
 * Picks the time limit by the count of cuts, staying on the last step: 5 cuts give 30 seconds.
 */
#include "runtime/recovery/load_watchdog.h"

#include <algorithm>

#include "runtime/recovery/load_timings.h"

namespace playnook::recovery {

std::chrono::milliseconds watchdog_limit(unsigned timeouts_in_row) {
  return kWatchdogSteps[std::min<std::size_t>(timeouts_in_row, kWatchdogSteps.size() - 1)];
}

}  // namespace playnook::recovery
