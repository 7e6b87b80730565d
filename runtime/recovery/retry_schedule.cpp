/*
 * Maps a failure count to its wait, taking 0 as 1: 4 gives 5 seconds, 8 the cap.
 */
#include "runtime/recovery/retry_schedule.h"

namespace playnook::recovery {

std::chrono::milliseconds retry_delay(unsigned failures) {
  if (failures == 0) failures = 1;
  if (failures > kRetrySteps.size()) return kRetryDelayCap;
  return kRetrySteps[failures - 1];
}

}  // namespace playnook::recovery
