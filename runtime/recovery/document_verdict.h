// Whether a document that arrived whole in a window is the site's own trouble rather than a page
// to show: an error answer for the window's start page means the arcade is not there, while an
// error page elsewhere on the site is the site's answer to that address.
#pragma once

#include <string_view>

namespace playnook::recovery {

struct ArrivedDocument {
  std::string_view requested;  // the address the load was for
  std::string_view address;    // where it ended, after any redirects
  int status = 0;              // the HTTP status; 0 when the address is not HTTP
};

// True for a server error (5xx) or "Not Found"/"Gone" (404, 410) when the load was for the start
// address `home` or ended there; while the window is `recovering` (its notice is up) any server
// error is trouble too: the site is not back yet.
bool is_site_trouble(std::string_view home, const ArrivedDocument& document, bool recovering);

// The same page: same scheme, host, port (a default one spelt or not), path and query; the
// fragment is left out. Addresses that cannot be read are compared as text, without fragment.
bool same_page(std::string_view a, std::string_view b);

}  // namespace playnook::recovery
