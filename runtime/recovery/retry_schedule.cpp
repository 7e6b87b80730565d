#include "runtime/recovery/retry_schedule.h"

#include <array>

namespace playnook::host {

std::chrono::milliseconds retry_delay(unsigned failures) {
  using std::chrono::seconds;
  // Growing like the Fibonacci numbers: five tries fit in the first twelve seconds.
  static constexpr std::array<seconds, 7> kSteps{seconds{1}, seconds{2},  seconds{3}, seconds{5},
                                                 seconds{8}, seconds{13}, seconds{21}};
  if (failures == 0) failures = 1;
  if (failures > kSteps.size()) return kRetryDelayCap;
  return kSteps[failures - 1];
}

}  // namespace playnook::host
