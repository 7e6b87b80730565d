// What a web view allows of the navigations and responses its engine asks about: pages never get
// a new window, and nothing is ever downloaded.
#pragma once

#include <optional>
#include <string_view>

namespace playnook::host {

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

}  // namespace playnook::host
