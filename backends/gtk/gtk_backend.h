// The GTK 3 + WebKitGTK backend: translates window settings and engine signals into host calls.
#pragma once

#include <memory>

#include "runtime/backend/backend.h"
#include "runtime/backend/backend_config.h"

namespace playnook::backend::gtk {

// Initialises GTK (with no command-line arguments: the program ignores its own). Null when
// no display can be opened.
std::shared_ptr<Backend> make_gtk_backend(BackendConfig config);

}  // namespace playnook::backend::gtk
