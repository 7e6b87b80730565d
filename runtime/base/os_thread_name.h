// Giving the calling thread the name the operating system shows (debuggers, ps, top).
#pragma once

#include <string_view>

namespace playnook::base {

// Sets the system's name of the calling thread, cut to the 15 bytes Linux keeps.
void set_os_thread_name(std::string_view name);

}  // namespace playnook::base
