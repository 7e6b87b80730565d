// The two ways a page's host call reaches the host on WebKitGTK: a POST to the `ipc` scheme,
// and the "ipc" script message handler when that fails. Both hand the call to the portable host.
#include <libsoup/soup.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "backends/gtk/gtk_backend_impl.h"
#include "backends/gtk/scheme_assets.h"
#include "runtime/host/app_handle.h"
#include "runtime/host/host_calls.h"

namespace playnook::backend::gtk {

namespace {
// The address the view last committed: a call's claimed origin must be this address's origin.
// The one place the transport reads it.
const std::string& committed_address(const WindowRecord& record) { return record.load->committed_address(); }

transport::Headers read_headers(SoupMessageHeaders* soup_headers) {
  transport::Headers headers;
  if (soup_headers == nullptr) return headers;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) headers.add(name, value);
  return headers;
}

// The engine hands the body as a stream (none for GET or an empty POST). Read straight into
// the vector that becomes the payload; nullopt, with reading stopped, past `limit` bytes.
std::optional<std::vector<std::uint8_t>> read_body(GInputStream* stream, std::size_t limit) {
  std::vector<std::uint8_t> body;
  if (stream == nullptr) return body;
  for (;;) {
    const std::size_t used = body.size();
    // Small bodies (most calls) stay small; large ones grow by doubling. One byte past the
    // limit is enough to know the body is too large.
    const std::size_t want = std::min({std::max<std::size_t>(used, 4096), std::size_t{1} << 20, limit + 1 - used});
    body.resize(used + want);
    const gssize read = g_input_stream_read(stream, body.data() + used, want, nullptr, nullptr);
    body.resize(used + static_cast<std::size_t>(std::max<gssize>(read, 0)));
    if (read <= 0) return body;
    if (body.size() > limit) return std::nullopt;
  }
}
}  // namespace

void register_ipc_scheme(GtkBackend& backend, WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(
      context, "ipc",
      [](WebKitURISchemeRequest* request, gpointer data) {
        auto& self = *static_cast<GtkBackend*>(data);
        WindowRecord* record = self.find(webkit_uri_scheme_request_get_web_view(request));
        if (record == nullptr || self.host() == nullptr || self.host()->calls() == nullptr) {
          finish_scheme_request(request, SchemeReply{404, "text/plain", {}, {}});
          return;
        }
        host::IpcSchemeRequest call;
        const gchar* method = webkit_uri_scheme_request_get_http_method(request);
        call.method = method ? method : "GET";
        const gchar* uri = webkit_uri_scheme_request_get_uri(request);
        call.uri = uri ? uri : "";
        call.headers = read_headers(webkit_uri_scheme_request_get_http_headers(request));
        // Read only if the host asks, after the invoke key has been tested.
        call.read_body = [request](std::size_t limit) {
          // The engine hands over a new reference to the body stream.
          GObjectPtr<GInputStream> body_stream(webkit_uri_scheme_request_get_http_body(request));
          return read_body(body_stream.get(), limit);
        };
        call.window_label = record->label;
        call.webview_address = committed_address(*record);
        // The request stays alive until it is answered; a call with another key is never answered.
        GObjectPtr<WebKitURISchemeRequest> held = ref(request);
        auto shared = std::make_shared<GObjectPtr<WebKitURISchemeRequest>>(std::move(held));
        self.host()->calls()->on_ipc_request(
            call, [shared](SchemeReply reply) { finish_scheme_request(shared->get(), std::move(reply)); });
      },
      &backend, nullptr);
  // Pages of any origin, https ones included, may post to the scheme and read its replies.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
}

void connect_script_messages(WindowRecord& record, WebKitUserContentManager* manager) {
  // Registered in the page's main world: the host's transport script captures it at document start.
  webkit_user_content_manager_register_script_message_handler(manager, "ipc");
  g_signal_connect(manager, "script-message-received::ipc",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
                     auto* rec = static_cast<WindowRecord*>(data);
                     JSCValue* value = webkit_javascript_result_get_js_value(result);
                     host::HostState* host = rec->backend->host();
                     if (host == nullptr || host->calls() == nullptr || !jsc_value_is_string(value)) return;
                     GCharPtr text(jsc_value_to_string(value));
                     host->calls()->on_script_message(text.get(), rec->label, committed_address(*rec));
                   }),
                   &record);
}

}  // namespace playnook::backend::gtk
