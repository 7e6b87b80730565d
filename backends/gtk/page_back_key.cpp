// Alt+Left is Back, and still the page's first.
//
// WebKitGTK's view (2.50) takes every arrow key for itself, Alt+Left and Alt+Right included: the
// window never gets it back, whether or not the page consumed it (measured with a bare window:
// Control+R and F5 came back, Left and Alt+Left never did), so the menu's shortcut cannot work
// the usual way. A script in every frame, in a script world of its own that pages cannot reach,
// watches the player's Alt+Left (a trusted keydown) and tells the window once the page's own
// handlers have let it be (no preventDefault): a game that takes Alt+Left keeps it.
#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

namespace {

constexpr const char* kWorld = "playnook-back-key";
constexpr const char* kHandler = "playnookBack";

constexpr const char* kBackKeyScript = R"JS((function () {
  'use strict';
  const post = window.webkit.messageHandlers.playnookBack;
  addEventListener('keydown', function (event) {
    if (!event.isTrusted || event.key !== 'ArrowLeft' || !event.altKey) return;
    if (event.ctrlKey || event.metaKey || event.shiftKey) return;
    // After every handler of the page has seen it.
    setTimeout(function () { if (!event.defaultPrevented) post.postMessage(''); }, 0);
  }, false);
})();)JS";

void on_back_key(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  go_back_in_page(*static_cast<WindowRecord*>(data));
}

}  // namespace

void take_back_key_from_pages(WindowRecord& record, WebKitWebView* view) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  WebKitUserScript* script =
      webkit_user_script_new_for_world(kBackKeyScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  const std::string signal = std::string("script-message-received::") + kHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_back_key), &record);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandler, kWorld);
}

}  // namespace playnook::backend::gtk
