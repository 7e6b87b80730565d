// The signals that ask the client to end (a logout or shutdown, `kill`, Control+C or a closed
// terminal). Each backend turns them into its ordinary quit, so the pages leave as they do on
// Quit; once they have, the run ends as that signal would have ended it.
#pragma once

#include <array>

namespace playnook::base {

std::array<int, 3> quit_signals();

// Ends the process as `signal_number` does by default (its exit status tells the parent the
// signal), after flushing the standard streams.
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace playnook::base
