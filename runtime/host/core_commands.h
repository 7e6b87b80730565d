// The host's core command sets that pages may call: app, event, window, webview, path, resources,
// and clear refusals for menu, tray and image, which this application does not offer to pages.
#pragma once

#include <memory>
#include <string>

#include "runtime/commands/command_registry.h"
#include "runtime/context/context.h"

namespace playnook::host {

class HostState;

// The version of the host itself, reported by "plugin:app|kestrel_version".
inline constexpr std::string_view kHostVersion = "0.5.0";

// Window and event commands are synchronous: they run on the main thread, where the backend lives.
void register_core_commands(commands::CommandRegistry& registry, const std::weak_ptr<HostState>& state,
                            const context::Context& context);

}  // namespace playnook::host
