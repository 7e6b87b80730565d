#include "backends/gtk/scheme_assets.h"

#include <libsoup/soup.h>

#include <memory>
#include <vector>

#include "backends/gtk/gobject_ptr.h"
#include "runtime/backend_rules/navigation_policy.h"
#include "runtime/url/url.h"

namespace playnook::backend::gtk {

std::string view_origin(WebKitWebView* view) {
  const gchar* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  if (uri == nullptr) return "null";
  auto url = url::parse_url(uri);
  return url ? url->origin() : std::string("null");
}

void finish_scheme_request(WebKitURISchemeRequest* request, SchemeReply reply) {
  // The decoded bytes belong to this request: the GBytes takes the buffer and frees it with the response.
  auto* body = new std::vector<std::uint8_t>(std::move(reply.body));
  const gsize length = body->size();
  GBytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), length, [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(reply.status), nullptr);
  if (!reply.content_type.empty())
    webkit_uri_scheme_response_set_content_type(response.get(), reply.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!reply.content_type.empty()) soup_message_headers_replace(headers, "Content-Type", reply.content_type.c_str());
  for (const auto& [name, value] : reply.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

namespace {
// Who asks: the Origin header when the engine sends one (a page's fetch or XHR of another
// origin), else the page the web view shows. For the application's own load the view already
// shows the address asked for, or, as measured after a failed load, no address at all (then no
// page is there to ask); a page's navigation has not moved it yet.
bool may_answer(WebKitURISchemeRequest* request, std::string_view uri) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (const char* origin_header = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr)
    return backend_rules::decide_app_page_request({uri, origin_header, true, false}) == backend_rules::Policy::Allow;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const gchar* shown = view ? webkit_web_view_get_uri(view) : nullptr;
  if (shown == nullptr || *shown == '\0') return true;
  return backend_rules::decide_app_page_request({uri, view_origin(view), true, false}) == backend_rules::Policy::Allow;
}
}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetAnswer& answer) {
  webkit_web_context_register_uri_scheme(
      context, "kestrel",
      [](WebKitURISchemeRequest* request, gpointer data) {
        const auto& answer_fn = *static_cast<const AssetAnswer*>(data);
        const gchar* raw_uri = webkit_uri_scheme_request_get_uri(request);
        const std::string_view uri = raw_uri ? raw_uri : "";
        if (!may_answer(request, uri)) {
          // A policy error, as for a cancelled navigation: nothing to report as trouble.
          GErrorPtr error(g_error_new_literal(WEBKIT_POLICY_ERROR,
                                              WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
                                              "The application's pages are not available to this page"));
          webkit_uri_scheme_request_finish_error(request, error.get());
          return;
        }
        const std::string origin = view_origin(webkit_uri_scheme_request_get_web_view(request));
        finish_scheme_request(request, answer_fn(uri, origin));
      },
      const_cast<AssetAnswer*>(&answer), nullptr);
  // Application pages are a secure context and may make CORS requests of their own scheme.
  // Display-isolated: only pages of this scheme may navigate to it, frame it or load from it
  // (measured in this engine: a page of another scheme gets none of the three, and neither the
  // navigation check nor the handler is even asked); the application's own loads are not pages'.
  // It is what stops an image the application's pages already loaded: the engine serves that from
  // its memory cache without asking the handler.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "kestrel");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "kestrel");
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, "kestrel");
}

}  // namespace playnook::backend::gtk
