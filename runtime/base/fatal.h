// Fatal start-up failures: one line on standard error naming the thread and the place, then abort.
#pragma once

#include <string>
#include <string_view>

#include "runtime/base/source_place.h"

namespace playnook::base {

// Names the calling thread. The operating system keeps at most 15 bytes of a thread name,
// so the full name is also kept for fatal messages raised on that thread.
void name_current_thread(std::string_view name);
// Gives the calling thread the name that its fatal messages print, and leaves the system's
// name alone. For the main thread: on Linux its system name is the process's own name, which
// ps, top and pgrep show and every thread made later inherits.
void name_thread_for_messages(std::string_view name);
const std::string& current_thread_name();

// Writes "thread '<name>' failed at <file>:<line>: <message>[: <cause>]" and aborts.
[[noreturn]] void fatal(std::string_view message, std::string_view cause = {},
                        SourcePlace where = SourcePlace::current());

// The same line without aborting; for callers that must release something first.
std::string fatal_line(std::string_view message, std::string_view cause, const SourcePlace& where);

}  // namespace playnook::base
