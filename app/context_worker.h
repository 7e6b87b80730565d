// Builds the application context on its own thread with an 8 MiB stack, as the start-up requires.
#pragma once

#include "runtime/context/asset_store.h"
#include "runtime/context/context.h"

namespace playnook {

inline constexpr const char* kContextThreadName = "generated kestrel context creation";
inline constexpr std::size_t kContextThreadStack = std::size_t{8} * 1024 * 1024;

// Blocks until the worker has finished. Failures are fatal and name the worker thread.
context::Context build_context_on_worker(context::AssetStore assets);

}  // namespace playnook
