#include "app/shell/process_environment.h"

// POSIX has the program declare the variable itself: not every system's headers declare it
// (Darwin's do not, glibc's only with GNU extensions on). It lives in the executable, which
// this library is linked into.
extern "C" char** environ;

namespace playnook::shell {

char** process_environment() { return environ; }

}  // namespace playnook::shell
