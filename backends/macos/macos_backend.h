// The AppKit + WKWebView backend: translates window settings and engine callbacks into host calls.
// A plain C++ header, so the program's entry point stays C++.
#pragma once

#include <memory>

#include "runtime/backend/backend.h"
#include "runtime/backend/backend_config.h"

namespace playnook::backend::macos {

// Creates the shared application object; windows and web views come once the loop runs.
std::shared_ptr<Backend> make_macos_backend(BackendConfig config);

}  // namespace playnook::backend::macos
