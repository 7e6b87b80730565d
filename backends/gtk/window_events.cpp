// Window-system signals reported to pages as host events.
#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

namespace {

// GTK states geometry in logical pixels; pages get physical ones.
gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  const int scale = gtk_widget_get_scale_factor(widget);
  record.events->resized_to({event->width * scale, event->height * scale});
  record.events->moved_to({event->x * scale, event->y * scale});
  return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<WindowRecord*>(data)->events->focus_gained();
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<WindowRecord*>(data)->events->focus_lost();
  return FALSE;
}

// Full screen (the window's own, or an element's, which the engine asks of the window) gives
// the page the whole screen: the menu bar goes away until it ends. A short note says how to leave.
gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  // The signal also comes for maximizing, minimizing and focus changes. Without this test, a focus
  // change during full screen would show the hint again and restart its timer.
  if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) == 0) return FALSE;
  const bool full_screen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (record.menu_bar != nullptr) gtk_widget_set_visible(record.menu_bar, !full_screen);
  if (full_screen)
    show_full_screen_hint(record, record.element_full_screen);
  else
    hide_full_screen_hint(record);
  return FALSE;
}

void on_scale_changed(GObject* object, GParamSpec*, gpointer data) {
  GtkWidget* widget = GTK_WIDGET(object);
  const int scale = gtk_widget_get_scale_factor(widget);
  static_cast<WindowRecord*>(data)->events->scale_changed(
      scale, {gtk_widget_get_allocated_width(widget) * scale, gtk_widget_get_allocated_height(widget) * scale});
}

}  // namespace

void connect_window_events(WindowRecord& record) {
  GtkWidget* window = GTK_WIDGET(record.window);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), &record);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), &record);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), &record);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), &record);
  g_signal_connect(window, "notify::scale-factor", G_CALLBACK(on_scale_changed), &record);
  g_signal_connect(
      gtk_settings_get_default(), "notify::gtk-application-prefer-dark-theme",
      G_CALLBACK(+[](GObject* settings, GParamSpec*, gpointer data) {
        gboolean dark = FALSE;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
        static_cast<WindowRecord*>(data)->events->theme_changed(dark ? host::Theme::Dark : host::Theme::Light);
      }),
      &record);
}

}  // namespace playnook::backend::gtk
