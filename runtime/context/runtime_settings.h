// Settings the host reads while it runs: windows it opens by itself, the global host API,
// page security, tray and per-plug-in settings. Built once with the context; read-only.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace playnook::context {

// The scripts the host adds to every web view when the global API is on, in this order.
inline constexpr std::array<std::string_view, 2> kGlobalApiScriptNames = {"core API script",
                                                                          "shell plug-in API script"};

struct GlobalApiScript {
  std::string_view name;
  std::string_view source;  // UTF-8; the text lives with the page-side host scripts
};

struct WindowConfig {
  std::string label;
  std::string url;
};

// Settings the program has no use for are not kept: the asset scheme never sends a
// Content-Security-Policy or any extra header and serves embedded HTML unchanged (see
// asset_request.h), and page messages always go straight to the host (the pattern name the
// pages see is part of the host's start-up script).
struct SecuritySettings {
  bool freeze_prototype = false;                  // never prepend Object.freeze(Object.prototype)
  bool asset_protocol_enabled = false;            // no scheme serves files from disk
  std::vector<std::string> asset_protocol_scope;  // allow-list; empty
  std::vector<std::string> capabilities;          // the access table comes from the compiled-in capability
};

struct RuntimeSettings {
  std::vector<WindowConfig> windows;  // none: both windows come from the set-up hook
  bool with_global_api = true;
  bool macos_private_api = false;
  std::optional<std::string> tray_icon;           // none
  std::optional<std::string> gtk_application_id;  // off
  SecuritySettings security;
  nlohmann::json plugins = nlohmann::json::object();  // plug-in name -> settings; empty
  std::vector<GlobalApiScript> global_api_scripts;    // in injection order
};

// The program's settings. The global API script texts are given by the caller (they are the
// page-side host scripts); their names and order are fixed here.
RuntimeSettings make_runtime_settings(const std::array<std::string_view, 2>& global_api_sources = {});

}  // namespace playnook::context
