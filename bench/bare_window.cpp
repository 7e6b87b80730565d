// The floor the client is measured against: one GTK window holding one web view that loads
// the address it is given, with nothing of the client's (no splash, no scripts, no menu).
//
//   playnook-bench-bare URL [--compositing=never|always|default] [--transports]
//
// --compositing picks the engine's hardware acceleration policy ("default" leaves the engine's
// own choice). --transports adds the two raw page-to-host channels the bench page times: an
// `ipc` scheme answering every POST at once, and an "ipc" script message handler answering by
// evaluating `__benchReply(ID, TEXT)` in the page. Both reply with a refusal of the same size as
// the client's, so the round trips compare the channels and nothing else.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kRefusal = "Command plugin:app|version not allowed by ACL";

void answer_scheme(WebKitURISchemeRequest* request, gpointer) {
  // Read what the client's handler reads: headers and the whole body.
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
    char chunk[4096];
    while (g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr) > 0) {
    }
  }
  SoupMessageHeaders* in = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = in ? soup_message_headers_get_one(in, "Origin") : nullptr;

  GInputStream* stream =
      g_memory_input_stream_new_from_data(kRefusal.data(), static_cast<gssize>(kRefusal.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(kRefusal.size()));
  webkit_uri_scheme_response_set_content_type(response, "text/plain");
  SoupMessageHeaders* out = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(out, "Content-Type", "text/plain");
  soup_message_headers_replace(out, "Kestrel-Response", "error");
  soup_message_headers_replace(out, "Access-Control-Allow-Origin", origin ? origin : "*");
  soup_message_headers_replace(out, "Access-Control-Expose-Headers", "Kestrel-Response");
  webkit_uri_scheme_response_set_http_headers(response, out);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// The page sends "ID|anything"; the reply names ID. (The 4.1 API hands a WebKitJavascriptResult.)
void answer_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  const std::string_view message(text);
  const std::string id(message.substr(0, message.find('|')));
  g_free(text);
  const std::string script = "window.__benchReply(" + id + ",\"" + std::string(kRefusal) + "\")";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const char* url = nullptr;
  std::string_view compositing = "never";
  bool transports = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg.starts_with("--compositing="))
      compositing = arg.substr(14);
    else if (arg == "--transports")
      transports = true;
    else
      url = argv[i];
  }
  if (url == nullptr) {
    std::fprintf(stderr, "usage: %s URL [--compositing=never|always|default] [--transports]\n", argv[0]);
    return 2;
  }

  WebKitWebContext* context = webkit_web_context_get_default();
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitSettings* settings = webkit_settings_new();
  if (compositing == "never")
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  else if (compositing == "always")
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                            "user-content-manager", manager, nullptr));
  if (transports) {
    webkit_web_context_register_uri_scheme(context, "ipc", answer_scheme, nullptr, nullptr);
    webkit_user_content_manager_register_script_message_handler(manager, "ipc");
    g_signal_connect(manager, "script-message-received::ipc", G_CALLBACK(answer_message), view);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bench Bare Window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(view, url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
