#include "backends/gtk/launch_feedback.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <string_view>

namespace playnook::backend::gtk {

namespace {
bool on_x11([[maybe_unused]] GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
  return GDK_IS_X11_DISPLAY(display);
#else
  return false;
#endif
}

bool on_wayland([[maybe_unused]] GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
  return GDK_IS_WAYLAND_DISPLAY(display);
#else
  return false;
#endif
}

void present_on_x11(GtkWindow* window, const LaunchToken& token, [[maybe_unused]] bool to_current_desktop) {
  guint32 time = GDK_CURRENT_TIME;
  bool feedback_ended = false;
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (!token.startup_id.empty()) {
    time = startup_id_time(token.startup_id).value_or(GDK_CURRENT_TIME);
    if (gdk_window != nullptr) {
      // _NET_STARTUP_ID ties the window to the launch; the user time is the launch's action.
      // (gtk_window_set_startup_id does neither on a window that already exists.)
      gdk_window_set_startup_id(gdk_window, token.startup_id.c_str());
      feedback_ended = gtk_widget_get_mapped(GTK_WIDGET(window));  // GDK ends it for a mapped window
      if (time != GDK_CURRENT_TIME) gdk_x11_window_set_user_time(gdk_window, time);
    } else {
      gtk_window_set_startup_id(window, token.startup_id.c_str());  // applied when it is realised
    }
  }
  if (to_current_desktop && gdk_window != nullptr && gtk_widget_get_mapped(GTK_WIDGET(window)))
    gdk_x11_window_move_to_current_desktop(gdk_window);
#endif
  gtk_window_present_with_time(window, time);
  // Otherwise GTK leaves this to the program once automatic startup notification is off.
  if (!feedback_ended) end_launch_feedback(token);
}

void present_on_wayland([[maybe_unused]] GtkWindow* window, [[maybe_unused]] const LaunchToken& token) {
#ifdef GDK_WINDOWING_WAYLAND
  // A desktop that speaks xdg-activation hands over a token; older ones a startup id in its place.
  const std::string& id = token.activation_token.empty() ? token.startup_id : token.activation_token;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!id.empty()) gdk_wayland_display_set_startup_notification_id(display, id.c_str());
  gtk_window_present(window);
  if (!id.empty()) gdk_notify_startup_complete();
#endif
}
}  // namespace

void present_for_launch(GtkWindow* window, const LaunchToken& token, bool to_current_desktop) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (on_x11(display))
    present_on_x11(window, token, to_current_desktop);
  else if (on_wayland(display))
    present_on_wayland(window, token);
  else
    gtk_window_present(window);
}

void adopt_launch_startup_id([[maybe_unused]] const LaunchToken& token) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !on_x11(display)) return;
  const gchar* current = gdk_x11_display_get_startup_notification_id(display);
  const std::string_view shown = current ? current : "";
  if (shown == token.startup_id) return;
  // Null removes the display's id and its _NET_STARTUP_ID.
  gdk_x11_display_set_startup_notification_id(display, token.startup_id.empty() ? nullptr : token.startup_id.c_str());
#endif
}

void end_launch_feedback(const LaunchToken& token) {
  if (!token.startup_id.empty()) gdk_notify_startup_complete_with_id(token.startup_id.c_str());
}

}  // namespace playnook::backend::gtk
