// What pages may ask about windows and displays, read from GTK in physical pixels.
#include "backends/gtk/gtk_backend_impl.h"

#include "runtime/base/main_thread.h"

namespace playnook::backend::gtk {

namespace {
// Answers questions about displays, the pointer and one window by querying GTK afresh on each
// call, so nothing is cached between calls. GDK reports geometry in logical pixels, which are
// multiplied here by an integer scale factor: at scale 2, a monitor 1920 wide is reported as 3840.
// Both the monitor list and a window's state build their monitor entries through this helper, and
// the caller decides which monitor counts as primary.
MonitorInfo describe(GdkMonitor* monitor, bool primary) {
  MonitorInfo info;
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry{}, work{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  // GDK may return null for the model, and a std::string must not be built from null.
  info.name = model ? model : "";
  info.position = {geometry.x * scale, geometry.y * scale};
  info.size = {geometry.width * scale, geometry.height * scale};
  info.work_area_position = {work.x * scale, work.y * scale};
  info.work_area_size = {work.width * scale, work.height * scale};
  info.scale_factor = scale;
  info.primary = primary;
  return info;
}
}  // namespace

std::vector<MonitorInfo> GtkBackend::monitors() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  std::vector<MonitorInfo> all;
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    // Without a primary monitor from GDK, the first one stands in: with two monitors and a null
    // primary, index 0 is marked and index 1 is not.
    all.push_back(describe(monitor, monitor == primary || (primary == nullptr && i == 0)));
  }
  return all;
}

std::optional<PhysicalPosition> GtkBackend::cursor_position() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  // A seat may have no pointer device, so there is no position to give.
  if (pointer == nullptr) return std::nullopt;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return PhysicalPosition{x, y};
}

std::optional<WindowState> GtkBackend::window_state(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (record == nullptr) return std::nullopt;
  GtkWidget* widget = GTK_WIDGET(record->window);
  WindowState state;
  const gchar* title = gtk_window_get_title(record->window);
  state.title = title ? title : "";
  const int scale = gtk_widget_get_scale_factor(widget);
  state.scale_factor = scale;
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(record->window, &x, &y);
  gtk_window_get_size(record->window, &width, &height);
  // Provisional: replaced by the frame's position below once a GdkWindow exists.
  state.outer_position = {x * scale, y * scale};
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  // The GdkWindow exists only after the widget is realized; before that the state flags and the
  // monitor keep their defaults.
  if (gdk_window != nullptr) {
    GdkRectangle frame{};
    // Frame extents include the window manager's title bar and borders, unlike the origin read
    // below.
    gdk_window_get_frame_extents(gdk_window, &frame);
    state.outer_position = {frame.x * scale, frame.y * scale};
    state.outer_size = {frame.width * scale, frame.height * scale};
    int origin_x = 0, origin_y = 0;
    gdk_window_get_origin(gdk_window, &origin_x, &origin_y);
    const bool bar_shown = record->menu_bar != nullptr && gtk_widget_get_visible(record->menu_bar);
    // The menu bar's height is added before scaling, as both are logical: origin 30, bar 25 and
    // scale 2 give 110. A hidden bar takes no space.
    state.inner_position = {origin_x * scale, (origin_y + (bar_shown ? record->menu_bar_height : 0)) * scale};
    const GdkWindowState flags = gdk_window_get_state(gdk_window);
    state.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    state.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
    state.maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_display_get_default(), gdk_window);
    if (monitor != nullptr)
      state.monitor = describe(monitor, monitor == gdk_display_get_primary_monitor(gdk_display_get_default()));
  } else {
    state.outer_size = {width * scale, height * scale};
    state.inner_position = state.outer_position;
  }
  // The page's area: the window's content below the menu bar.
  state.inner_size = {gtk_widget_get_allocated_width(GTK_WIDGET(record->view)) * scale,
                      gtk_widget_get_allocated_height(GTK_WIDGET(record->view)) * scale};
  state.focused = gtk_window_is_active(record->window);
  state.decorated = gtk_window_get_decorated(record->window);
  state.resizable = gtk_window_get_resizable(record->window);
  state.visible = gtk_widget_get_visible(widget);
  // Taken from the record, as GTK 3 has no getter to match gtk_window_set_keep_above.
  state.always_on_top = record->always_on_top;
  // Must be a gboolean, not a bool: g_object_get writes a full int through the pointer.
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  state.theme = dark ? "dark" : "light";
  return state;
}

}  // namespace playnook::backend::gtk
