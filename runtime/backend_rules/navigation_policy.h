// What a web view allows of the navigations and responses its engine asks about: pages never get
// a new window, nothing is ever downloaded, and the application's own pages are opened, framed
// and read only by the application itself.
#pragma once

#include <optional>
#include <string_view>

namespace playnook::backend_rules {

enum class Policy { Allow, Cancel };

struct NavigationRequest {
  // The engine names no target frame for a request that would open a new window (window.open, a
  // link with a target of its own, a click with a modifier that opens a new window).
  bool has_target_frame = true;
  // The engine asks for the navigation to become a download (newer engines only).
  bool download_requested = false;
};

Policy decide_navigation(const NavigationRequest& request);

struct NavigationResponse {
  // Whether the engine can show the response's content type itself.
  bool can_show = true;
  // The response's Content-Disposition header, if any.
  std::optional<std::string_view> content_disposition;
};

// A response the engine cannot show, or one the server marks as an attachment, would become a
// download: it is cancelled instead.
Policy decide_response(const NavigationResponse& response);

// A request for an address, as a navigation of a frame or as a load a page makes (fetch, image).
struct AppPageRequest {
  // The address asked for.
  std::string_view target;
  // The origin of the document that asks ("null" when it is opaque or unknown).
  std::string_view initiator_origin = "null";
  // The navigation is of the window's top frame; a load a page makes counts as its own frame.
  bool main_frame = true;
  // The application itself asked this web view for the address (its splash, notice and fallback
  // pages).
  bool by_application = false;
};

// Mail and phone addresses (schemes "mailto" and "tel", letter case aside) are the system's to
// open, as browsers hand them to the mail program or the dialer: a window's navigation to one goes
// to the window's open command (WindowSettings::system_address_command) instead of the engine,
// which cannot show them. Every other address is left to the other rules; a scheme nothing shows
// still ends quietly.
bool is_system_address(std::string_view address);

// Addresses of the application's scheme ("kestrel", any host) are for the application: a top
// frame may go there when the application asked for it, and a page of the application's own
// origin may open, frame or read them; every other page is refused, so the site (or any page that
// reaches a window) can neither show the application's pages in its place nor read them. Every
// other address is left to the other rules.
Policy decide_app_page_request(const AppPageRequest& request);

// A navigation as the engine asks about it, for whether it may take the window's top frame.
struct TopNavigationAsk {
  // The origin of the document that started it, as far as the engine tells ("null" or empty when
  // it does not: WebKitGTK names the initiator only in the request's Referer).
  std::string_view initiator_origin;
  // The origin of the document the window shows.
  std::string_view top_origin;
  bool user_gesture = false;
  bool by_application = false;
  // A reload or a step in the history: the player's, carrying the Referer of the page it loads
  // again (measured: F5 on a page a provider redirected to is asked with the provider's origin).
  bool reload_or_history = false;
};

// A document of another origin than the top one (a frame: an ad, a widget) may take the window
// only with the player's activation, as browsers have it: without, its top-level navigation is
// refused. The top document's own navigations, the application's loads and an initiator the
// engine does not name are left to the other rules.
bool frame_may_not_take_window(const TopNavigationAsk& ask);

}  // namespace playnook::backend_rules
