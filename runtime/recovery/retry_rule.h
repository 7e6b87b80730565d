// Which failed loads a window tries again by itself, and whom its notice names. A retry loads an
// address again as a plain GET, so only a GET of the site's own pages may be repeated unasked: a
// form would be sent again as something it was not, a sign-in's one-time code would be spent
// twice, and another origin's address is not the site's to chase. Those wait for the player.
#pragma once

#include <string>
#include <string_view>

namespace playnook::recovery {

struct FailedLoad {
  std::string_view asked;      // the address the load was asked for
  std::string_view failed_at;  // where the engine was when it failed (a redirect's target); may be empty
  bool form_submission = false;
};

// True when the load may be repeated without the player: a load that is not a form, of the
// origin of `home` all the way, with no sign-in one-time parameter in either address; or the
// start page `home` itself, wherever a redirect took it.
bool retries_by_itself(std::string_view home, const FailedLoad& load);

// The host of the first address of the load that is not of the origin of `home` (where it
// failed first, then what was asked), or empty when both are the site's.
std::string foreign_host(std::string_view home, const FailedLoad& load);

// An address carrying an authorization answer's one-time parameters (an OAuth code or state,
// a token handed over in the query or the fragment).
bool carries_one_time_parameters(std::string_view address);

// A document that is nothing: about:blank (with or without a query or fragment) or a data:
// address. A top-level load of the site that ends on one has left the player with an empty window.
bool is_empty_document(std::string_view address);

}  // namespace playnook::recovery
