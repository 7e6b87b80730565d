// The application scheme "kestrel", answered from the embedded assets.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

#include "runtime/backend/backend_config.h"

namespace playnook::backend::gtk {

using AssetAnswer = std::function<SchemeReply(std::string_view uri, std::string_view origin)>;

// `answer` must outlive the web context.
void register_asset_scheme(WebKitWebContext* context, const AssetAnswer& answer);

// Hands a reply to the engine: status, content type, headers and body (the body's bytes are moved).
void finish_scheme_request(WebKitURISchemeRequest* request, SchemeReply reply);

// "scheme://host[:port]" of the web view's current address, or "null".
std::string view_origin(WebKitWebView* view);

}  // namespace playnook::backend::gtk
