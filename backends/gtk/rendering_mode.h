// Which drawing mode the engine uses on this machine.
#pragma once

#include <webkit2/webkit2.h>

namespace playnook::backend::gtk {

// Accelerated compositing only where a GPU serves it; without one it would draw through a
// software GL renderer at several times the CPU and memory cost of drawing without it.
WebKitHardwareAccelerationPolicy choose_acceleration_policy();

}  // namespace playnook::backend::gtk
