// Preparing the process before anything else runs.
#pragma once

namespace playnook {

// Fills closed standard descriptors (0, 1, 2) from "/dev/null", ignores SIGPIPE so writes to a
// closed pipe fail instead of ending the process, and names the main thread "main" for fatal
// messages (its name in the system, the process's name, stays the program's).
// Failures abort: nothing can be reported before this has run.
void prepare_process();

}  // namespace playnook
