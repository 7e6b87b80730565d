// Back: the View item, Alt+Left (a menu shortcut, so a page that takes the key keeps it) and the
// mouse's back button. The window's recovery decides what going back means (the page before, or
// the arcade from a page that is not the site's); without one the view simply goes back.
#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

namespace {

// X11 and Wayland number the mouse's back button 8 (forward is 9).
constexpr guint kBackButton = 8;

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->type != GDK_BUTTON_PRESS || event->button != kBackButton) return FALSE;
  go_back_in_page(*static_cast<WindowRecord*>(data));
  return TRUE;
}

}  // namespace

void go_back_in_page(WindowRecord& record) {
  const bool can_go_back = webkit_web_view_can_go_back(record.view) != FALSE;
  if (record.load->back_requested(can_go_back)) webkit_web_view_go_back(record.view);
}

void connect_mouse_back_button(WindowRecord& record, GtkWidget* view) {
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), &record);
}

}  // namespace playnook::backend::gtk
