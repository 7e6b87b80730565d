#include "runtime/recovery/load_watchdog.h"

namespace playnook::host {

std::chrono::milliseconds watchdog_limit(unsigned timeouts_in_row) {
  using std::chrono::seconds;
  if (timeouts_in_row == 0) return seconds{10};
  if (timeouts_in_row == 1) return seconds{20};
  return seconds{30};
}

}  // namespace playnook::host
