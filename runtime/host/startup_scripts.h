// The host's start-up scripts for one web view, in injection order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace playnook::host {

struct StartupScriptSources {
  std::string_view invoke_key;
  std::string_view os_name;
  bool freeze_prototype = false;
  std::vector<std::string_view> plugin_scripts;      // each runs in its own function scope
  std::vector<std::string_view> global_api_scripts;  // in order; empty when the global API is off
};

inline constexpr std::string_view kChannelFetchCommand = "plugin:__KESTREL_CHANNEL__|fetch";

// Everything injected at document start into the main frame, before the window's own scripts.
std::vector<std::string> startup_scripts(const StartupScriptSources& sources, std::string_view window_label,
                                         std::string_view webview_label);

// Makes a script from a parametrised file (one function expression) and its arguments.
std::string call_script(std::string_view function_expression, const std::vector<std::string>& json_arguments);

}  // namespace playnook::host
