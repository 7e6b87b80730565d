// The host claims every drag over the web view: the page never sees it, nothing is opened or
// navigated to, and listeners get the drag host events with the files' paths.
#include <string>
#include <vector>

#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

namespace {
using nlohmann::json;

// Follows a drag over the web view through three fields of the record: drag_entered, drag_dropping
// and drag_leave_source. The first motion asks for the data, and its arrival sends drag-enter;
// later motions send drag-over. A drop asks for the data again, with drag_dropping set so that the
// shared receiver sends drag-drop instead. A leave is held back by a timer, which a new motion
// cancels.
void emit(WindowRecord& record, const char* event, const json& payload = nullptr) {
  record.backend->emit_window_event(record, event, payload);
}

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

// Scales the widget's logical coordinates to device pixels: (100, 50) at scale 2 becomes (200,
// 100).
json position(int x, int y, int scale) { return {{"x", x * scale}, {"y", y * scale}}; }

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  // Coming back before the timer fires continues the same drag, with no leave and no second enter.
  if (record.drag_leave_source) {
    g_source_remove(record.drag_leave_source);
    record.drag_leave_source = 0;
  }
  const int scale = gtk_widget_get_scale_factor(widget);
  if (!record.drag_entered) {
    // Set before the request, so that further motions do not ask for the data again.
    record.drag_entered = true;
    // The paths arrive with the data; drag-enter is reported once they are there.
    GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
    if (target != GDK_NONE)
      gtk_drag_get_data(widget, context, target, time);
    else
      emit(record, "kestrel://drag-enter", {{"paths", json::array()}, {"position", position(x, y, scale)}});
  } else {
    emit(record, "kestrel://drag-over", {{"position", position(x, y, scale)}});
  }
  // Returning TRUE keeps the view's default handler from running, so the drag source must get its
  // answer here.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  // Must be set before the data is requested: on_drag_data_received has no other way to tell a
  // drop from an entering drag. It also keeps a pending leave timer silent while the data is on
  // its way.
  record.drag_dropping = true;
  GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
  if (target != GDK_NONE) {
    gtk_drag_get_data(widget, context, target, time);
  } else {
    const int scale = gtk_widget_get_scale_factor(widget);
    emit(record, "kestrel://drag-drop", {{"paths", json::array()}, {"position", position(x, y, scale)}});
    record.drag_dropping = record.drag_entered = false;
    // With no matching target no data will arrive, so the drag is ended here, as unsuccessful.
    gtk_drag_finish(context, FALSE, FALSE, time);
  }
  return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection,
                           guint, guint time, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  // The engine's own handler would hand the drop to the page.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const int scale = gtk_widget_get_scale_factor(widget);
  json paths = paths_of(selection);
  if (record.drag_dropping) {
    emit(record, "kestrel://drag-drop", {{"paths", paths}, {"position", position(x, y, scale)}});
    // Both flags are cleared so that the next drag starts with drag-enter again, and a leave timer
    // still running finds nothing to report.
    record.drag_dropping = record.drag_entered = false;
    // The second flag, FALSE, tells the source not to delete its data: the files are not moved.
    gtk_drag_finish(context, TRUE, FALSE, time);
  } else {
    emit(record, "kestrel://drag-enter", {{"paths", paths}, {"position", position(x, y, scale)}});
  }
}

void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK sends a leave just before a drop; the leave counts only if no drop follows at once.
  if (record.drag_leave_source) g_source_remove(record.drag_leave_source);
  record.drag_leave_source = g_timeout_add(
      50,
      [](gpointer pending) -> gboolean {
        auto& rec = *static_cast<WindowRecord*>(pending);
        // The source ends when this callback returns, so its id is cleared first; otherwise a
        // later motion would try to remove a source that no longer exists.
        rec.drag_leave_source = 0;
        if (!rec.drag_dropping && rec.drag_entered) {
          rec.drag_entered = false;
          emit(rec, "kestrel://drag-leave");
        }
        return G_SOURCE_REMOVE;
      },
      &record);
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
