// How long a load of a window's page may go without any progress before it counts as not
// answering. The engine never gives up on a server that accepts the connection and then says
// nothing (or stops halfway through the document), so the window would otherwise stay empty.
#pragma once

#include <chrono>

namespace playnook::host {

// The time allowed to the next load after `timeouts_in_row` loads in a row were cut off: 10 s,
// then 20 s, then 30 s for good. The first is below the twelve seconds after which the main
// window is shown anyway, so a silent site shows the notice then, never an empty window; ten
// seconds without a byte is far beyond a working server, and still covers a few lost packets of
// a bad link. A site that is slow but alive gets longer after each cut, so it still gets in.
std::chrono::milliseconds watchdog_limit(unsigned timeouts_in_row);

}  // namespace playnook::host
