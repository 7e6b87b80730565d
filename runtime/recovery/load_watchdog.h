// How long a load of a window's page may go without any progress before it counts as not
// answering. The engine never gives up on a server that accepts the connection and then says
// nothing (or stops halfway through the document), so the window would otherwise stay empty.
#pragma once

#include <chrono>

namespace playnook::recovery {

// The time allowed to the next load after `timeouts_in_row` loads in a row were cut off
// (kWatchdogSteps in load_timings.h).
std::chrono::milliseconds watchdog_limit(unsigned timeouts_in_row);

}  // namespace playnook::recovery
