// When a window's page process ends, the full screen and the pointer lock it held end with it.
//
// Measured with WebKitGTK 2.50: a page in element full screen whose process dies leaves the
// window full screen (1920×1080 at 0,0, no menu bar) while the reloaded page is not; with a page
// that takes every key, F11 and Escape then do nothing for the player. So before the page comes
// back, the window leaves full screen (the window's own as well: the player gets the ordinary
// window back, menu bar included) and what the backend knew of the page's full screen and lock
// is forgotten.
#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

namespace {

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  record.element_full_screen = false;
  record.element_over_window_full_screen = false;
  record.pointer_locked = false;
  forget_pending_unlock(record);
  hide_full_screen_hint(record);
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(record.window));
  if (window != nullptr && (gdk_window_get_state(window) & GDK_WINDOW_STATE_FULLSCREEN) != 0)
    gtk_window_unfullscreen(record.window);
  if (record.menu_bar != nullptr) gtk_widget_show(record.menu_bar);
}

}  // namespace

void leave_full_screen_when_page_process_ends(WindowRecord& record) {
  // Connected before the page loads' own handler, which reloads the page.
  g_signal_connect(record.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &record);
}

}  // namespace playnook::backend::gtk
