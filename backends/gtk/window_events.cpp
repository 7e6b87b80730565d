// Window-system signals reported to pages as host events.
#include <memory>
#include <string>
#include <vector>

#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

namespace {
using nlohmann::json;

// Turns the GTK signals of one window into named events sent through the record's backend.
// connect_window_events gives every handler the same WindowRecord, whose last size, position and
// scale let the handlers drop signals that change nothing. A full-screen change sends no event
// here: it only switches the menu bar and the hint. The widget event handlers return FALSE, so
// GTK's own handling still runs after them.
void emit(WindowRecord& record, const char* event, const json& payload = nullptr) {
  record.backend->emit_window_event(record, event, payload);
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  const int scale = gtk_widget_get_scale_factor(widget);
  // One configure-event covers both moving and resizing, so each is compared on its own: a pure
  // move sends no resize. The record keeps logical pixels while the payload is multiplied by the
  // scale, so 800×600 at scale 2 goes out as 1600×1200.
  if (event->width != record.last_width || event->height != record.last_height) {
    record.last_width = event->width;
    record.last_height = event->height;
    emit(record, "kestrel://resize", {{"width", event->width * scale}, {"height", event->height * scale}});
  }
  if (event->x != record.last_x || event->y != record.last_y) {
    record.last_x = event->x;
    record.last_y = event->y;
    emit(record, "kestrel://move", {{"x", event->x * scale}, {"y", event->y * scale}});
  }
  return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  emit(*static_cast<WindowRecord*>(data), "kestrel://focus");
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  emit(*static_cast<WindowRecord*>(data), "kestrel://blur");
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
  auto& record = *static_cast<WindowRecord*>(data);
  GtkWidget* widget = GTK_WIDGET(object);
  const int scale = gtk_widget_get_scale_factor(widget);
  // A notify signal does not promise a new value, so a repeated scale is dropped.
  if (scale == record.last_scale) return;
  record.last_scale = scale;
  // The logical size may stay the same while the pixel size changes, which on_configure would not
  // report; hence the size goes along with the new factor.
  emit(record, "kestrel://scale-change",
       {{"scaleFactor", scale},
        {"size",
         {{"width", gtk_widget_get_allocated_width(widget) * scale},
          {"height", gtk_widget_get_allocated_height(widget) * scale}}}});
}

}  // namespace

void connect_window_events(WindowRecord& record) {
  GtkWidget* window = GTK_WIDGET(record.window);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), &record);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), &record);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), &record);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), &record);
  g_signal_connect(window, "notify::scale-factor", G_CALLBACK(on_scale_changed), &record);
  // The theme preference belongs to the GtkSettings object, not to the window, so each connected
  // window reports a change itself. The payload is a bare string, not an object.
  g_signal_connect(gtk_settings_get_default(), "notify::gtk-application-prefer-dark-theme",
                   G_CALLBACK(+[](GObject* settings, GParamSpec*, gpointer data) {
                     gboolean dark = FALSE;
                     g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
                     emit(*static_cast<WindowRecord*>(data), "kestrel://theme-changed", dark ? "dark" : "light");
                   }),
                   &record);
}

}  // namespace playnook::backend::gtk
