// The environment the host process was started with, for the programs it starts.
#pragma once

namespace playnook::shell {

// The process's environment block (as execve takes it).
char** process_environment();

}  // namespace playnook::shell
