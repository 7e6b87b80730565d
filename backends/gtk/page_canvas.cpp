// The colour under each document of a window: the web view's background, set when a document
// commits, from the portable rule (backend_rules::canvas_for). It is below everything a page paints,
// as a browser's default canvas is, so every page's own background still wins, the body's
// included (a rule on the root element would stop the body's background from filling the window).
#include "runtime/backend_rules/page_canvas.h"
#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

namespace {

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const auto& record = *static_cast<WindowRecord*>(data);
  const gchar* uri = webkit_web_view_get_uri(view);
  const GdkRGBA rgba = to_rgba(backend_rules::canvas_for(*record.page_canvas, uri != nullptr ? uri : ""));
  webkit_web_view_set_background_color(view, &rgba);
}

}  // namespace

void follow_page_canvas(WindowRecord& record) {
  if (!record.page_canvas) return;
  g_signal_connect(record.view, "load-changed", G_CALLBACK(on_load_changed), &record);
}

}  // namespace playnook::backend::gtk
