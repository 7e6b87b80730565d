// The runtime's page scripts, compiled in from web/host/ (see web/CMakeLists.txt).
#pragma once

#include <string_view>

namespace playnook::embedded {

extern const std::string_view host_init_js;
// Parametrised scripts: one function expression, called with JSON arguments by the host.
extern const std::string_view host_transport_js;  // (invokeKey, osName, channelFetchCommand)
extern const std::string_view host_metadata_js;   // (windowLabel, webviewLabel)
extern const std::string_view host_core_js;
extern const std::string_view plugin_path_js;
extern const std::string_view plugin_event_js;
extern const std::string_view plugin_drag_region_js;
extern const std::string_view plugin_print_js;
extern const std::string_view api_core_js;

}  // namespace playnook::embedded
