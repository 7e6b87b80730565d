// The shell plug-in: the open-external command and its link-routing page script.
#pragma once

#include "runtime/host/builder.h"

namespace playnook {

host::Plugin make_shell_plugin();

}  // namespace playnook
