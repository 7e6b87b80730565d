// A pipe whose two ends close when the process executes another program.
#pragma once

namespace playnook::shell {

// Fills `ends` (read, write) as pipe() does; 0 on success, -1 with errno set on failure.
int open_cloexec_pipe(int (&ends)[2]);

}  // namespace playnook::shell
