// The application's page scripts, compiled in from web/ (see web/CMakeLists.txt): the page bridge
// and the shell plug-in's scripts.
#pragma once

#include <string_view>

namespace playnook::embedded {

extern const std::string_view plugin_shell_links_js;
extern const std::string_view api_shell_js;
extern const std::string_view bridge_js;

}  // namespace playnook::embedded
