// What the portable host hands a platform backend when it is built.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/backend/menu_model.h"

namespace playnook::backend {

struct SchemeReply {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

struct RgbaIcon {
  std::span<const std::uint8_t> pixels;  // straight RGBA, rows top to bottom
  int width = 0;
  int height = 0;
};

struct PngIcon {
  std::string_view png;  // a PNG file's bytes
  int side = 0;          // the square size it should decode to
};

struct BackendConfig {
  // The application's reverse-DNS identifier: its name on the session bus, its window class and
  // the name of its desktop entry. A later launch with the same id hands over to this one.
  std::string application_id;
  // The name people know the application by ("Playnook Arcade"): sound settings list it so.
  std::string application_name;
  // Directory name under the user's data and cache directories for the web view's data store.
  std::string data_directory_name;
  // The icon of every window that sets none.
  RgbaIcon default_icon;
  // The same icon at larger sizes; windows offer them all, and the window system picks.
  std::vector<PngIcon> larger_icons;
  // Answers a request of the application scheme "kestrel"; `origin` is the requesting web view's.
  // Called on the main thread.
  std::function<SchemeReply(std::string_view uri, std::string_view origin)> answer_asset;
  // The host's start-up scripts for a web view, in injection order.
  std::function<std::vector<std::string>(std::string_view window_label, std::string_view webview_label)>
      startup_scripts;
  // The application menu: a menu bar in decorated windows, its shortcuts in every window.
  std::optional<Menu> menu;
};

}  // namespace playnook::backend
