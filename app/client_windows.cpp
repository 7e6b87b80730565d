#include "app/client_windows.h"

#include <utility>
#include <variant>

#include "runtime/access/origin.h"

namespace playnook {

backend::WindowSettings splash_window_settings() {
  backend::WindowSettings settings;
  settings.label = "splash";
  settings.content = backend::AppPage{"splash.html"};
  settings.title = "Playnook";
  settings.inner_size = {420, 420};
  settings.min_inner_size = backend::Size{420, 420};
  settings.resizable = false;
  settings.decorations = false;
  settings.always_on_top = true;
  settings.centered = true;
  settings.visible = true;
  settings.focused = true;
  settings.window_background = kBackground;
  settings.webview_background = kBackground;
  return settings;
}

backend::WindowSettings main_window_settings(std::string url, std::string_view page_bridge,
                                             backend::PageLoadHandler on_page_load) {
  backend::WindowSettings settings;
  settings.label = "main";
  settings.content = backend::ExternalUrl{std::move(url)};
  settings.title = "Playnook Arcade";
  settings.inner_size = {1280, 800};
  settings.min_inner_size = backend::Size{360, 600};
  settings.resizable = true;
  settings.visible = false;  // loads and runs its scripts hidden until the reveal
  settings.focused = true;
  settings.title_bar_style = backend::TitleBarStyle::VisibleFullSizeContent;
  settings.window_background = kBackground;
  settings.webview_background = kBackground;
  // The site's pages keep the client's colour under them; a page of any other origin (a sign-in
  // provider's, a page a link led to) gets the white canvas browsers give, as its authors made it.
  backend::PageCanvas canvas;
  canvas.own = kBackground;
  if (auto site = access::document_origin(std::get<backend::ExternalUrl>(settings.content).url))
    canvas.own_origins.push_back(access::serialize_origin(*site));
  settings.page_canvas = std::move(canvas);
  settings.accept_first_mouse = true;
  // As browsers hand them to the system: the same command, rule and access as the bridge's call.
  settings.system_address_command = std::string(kOpenCommand);
  settings.top_frame_scripts.emplace_back(page_bridge);
  settings.on_page_load = std::move(on_page_load);
  return settings;
}

}  // namespace playnook
