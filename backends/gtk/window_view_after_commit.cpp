// A web view in a window that is on screen from its creation is shown only once its first page
// has committed. Until then the window shows its background colour. Shown earlier, the view's
// first draw waits on its page process, and that process may itself be waiting on a page this
// same thread serves (an application page answered from the embedded assets): the window then
// stood still for half a second in some runs.
#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

namespace {

void stop_waiting(WebKitWebView* view, gpointer data);

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) stop_waiting(view, data);
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  stop_waiting(view, data);
  return FALSE;  // the failure is the page-load tracker's to handle
}

void stop_waiting(WebKitWebView* view, gpointer data) {
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), data);
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_failed), data);
  const auto& record = *static_cast<WindowRecord*>(data);
  // A notice page shown meanwhile stays in front; hiding it shows the view.
  if (record.notice_view == nullptr || !gtk_widget_get_visible(GTK_WIDGET(record.notice_view)))
    gtk_widget_show(GTK_WIDGET(view));
}

}  // namespace

void show_view_once_committed(WindowRecord& record) {
  g_signal_connect(record.view, "load-changed", G_CALLBACK(on_load_changed), &record);
  g_signal_connect(record.view, "load-failed", G_CALLBACK(on_load_failed), &record);
}

}  // namespace playnook::backend::gtk
