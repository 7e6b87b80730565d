// A detached thread with a stack size chosen by the caller rather than left to the library's
// default (which on Linux follows the stack limit of the shell, often 8 MiB).
#pragma once

#include <cstddef>
#include <functional>

#include "runtime/base/expected.h"

namespace playnook::base {

// Runs `body` on a new detached thread with a stack of `stack_bytes`. Nothing waits for it and
// it does not keep the process alive. An error (naming the system's reason) when the thread
// cannot be made.
Status start_detached_thread(std::size_t stack_bytes, std::function<void()> body);

}  // namespace playnook::base
