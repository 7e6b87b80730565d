// The host claims every drag over the web view: the page never sees it, nothing is opened or
// navigated to, and listeners get the drag host events with the files' paths. GTK tells of an
// enter only as the first motion, and the paths come later, with the data asked for.
// Measured with GTK 3.24 and an XDND source: the data that answers a motion's request comes with
// the position (0, 0); the data that answers a drop's comes with the drop's position.
#include <string>
#include <vector>

#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

namespace {

std::vector<std::string> paths_of(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (uris == nullptr) return paths;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
    if (path) paths.emplace_back(path.get());
  }
  g_strfreev(uris);
  return paths;
}

PhysicalPosition physical(GtkWidget* widget, int x, int y) {
  const int scale = gtk_widget_get_scale_factor(widget);
  return {x * scale, y * scale};
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  host::WindowEvents& events = *static_cast<WindowRecord*>(data)->events;
  if (!events.dragging()) {
    GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
    if (target != GDK_NONE) {
      events.enter_started(physical(widget, x, y));
      gtk_drag_get_data(widget, context, target, time);
    } else {
      events.drag_entered({}, physical(widget, x, y));
    }
  } else {
    events.drag_moved(physical(widget, x, y));
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  host::WindowEvents& events = *static_cast<WindowRecord*>(data)->events;
  GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
  if (target != GDK_NONE) {
    events.drop_started();
    gtk_drag_get_data(widget, context, target, time);
  } else {
    events.dropped({}, physical(widget, x, y));
    gtk_drag_finish(context, FALSE, FALSE, time);
  }
  return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection,
                           guint, guint time, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  // The engine's own handler would hand the drop to the page.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  if (record.events->dropping()) {
    record.events->dropped(paths_of(selection), physical(widget, x, y));
    gtk_drag_finish(context, TRUE, FALSE, time);
  } else {
    // The data asked for at the first motion comes without a position (0, 0).
    record.events->enter_paths(paths_of(selection));
  }
}

void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  g_signal_stop_emission_by_name(widget, "drag-leave");
  static_cast<WindowRecord*>(data)->events->drag_left();
}
}  // namespace

// Handlers connected this way run before the view's class handlers, which is why returning TRUE or
// stopping the emission keeps a drag from the engine.
void connect_file_drops(WindowRecord& record) {
  GtkWidget* view = GTK_WIDGET(record.view);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), &record);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), &record);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), &record);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), &record);
}

}  // namespace playnook::backend::gtk
