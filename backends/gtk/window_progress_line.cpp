// The thin line at the top of the page that says a navigation is under way: the page shown stays
// while the next one is slow to come (the recovery decides when the line shows and goes). It
// lies over the page's top edge, below the menu bar, sweeps in the application's magenta, and
// lets every click through.
#include <gtk/gtk.h>

#include <cmath>

#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

namespace {

constexpr int kHeight = 3;
constexpr double kSweepSeconds = 1.2;  // the overlay's bar sweeps at the same pace
constexpr double kSegment = 0.3;       // part of the width the bright segment covers

gboolean draw_line(GtkWidget* widget, cairo_t* cr, gpointer) {
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  cairo_set_source_rgba(cr, 217 / 255.0, 70 / 255.0, 239 / 255.0, 0.25);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
  const double seconds = clock != nullptr ? static_cast<double>(gdk_frame_clock_get_frame_time(clock)) / 1e6 : 0;
  const double phase = std::fmod(seconds, kSweepSeconds) / kSweepSeconds;
  const double left = (phase * (1 + kSegment) - kSegment) * width;
  cairo_pattern_t* gradient = cairo_pattern_create_linear(left, 0, left + kSegment * width, 0);
  cairo_pattern_add_color_stop_rgba(gradient, 0, 217 / 255.0, 70 / 255.0, 239 / 255.0, 0);
  cairo_pattern_add_color_stop_rgba(gradient, 0.5, 232 / 255.0, 121 / 255.0, 249 / 255.0, 1);
  cairo_pattern_add_color_stop_rgba(gradient, 1, 217 / 255.0, 70 / 255.0, 239 / 255.0, 0);
  cairo_set_source(cr, gradient);
  cairo_rectangle(cr, left, 0, kSegment * width, height);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
  return TRUE;
}

gboolean next_frame(GtkWidget* widget, GdkFrameClock*, gpointer) {
  gtk_widget_queue_draw(widget);
  return G_SOURCE_CONTINUE;
}

// The sweep asks for frames only while the line is on screen: a hidden widget stays realized, and
// a tick callback left on it would keep the window's frame clock running for the rest of the run.
constexpr const char* kSweepKey = "playnook-progress-sweep";

void start_sweep(GtkWidget* widget, gpointer) {
  const guint id = gtk_widget_add_tick_callback(widget, next_frame, nullptr, nullptr);
  g_object_set_data(G_OBJECT(widget), kSweepKey, GUINT_TO_POINTER(id));
}

void stop_sweep(GtkWidget* widget, gpointer) {
  const guint id = GPOINTER_TO_UINT(g_object_steal_data(G_OBJECT(widget), kSweepKey));
  if (id != 0) gtk_widget_remove_tick_callback(widget, id);
}

// No input area: clicks find the page under it.
void take_no_input(GtkWidget* widget, gpointer) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window == nullptr) return;
  cairo_region_t* nowhere = cairo_region_create();
  gdk_window_input_shape_combine_region(window, nowhere, 0, 0);
  cairo_region_destroy(nowhere);
}

GtkWidget* make_line() {
  GtkWidget* line = gtk_drawing_area_new();
  gtk_widget_set_size_request(line, -1, kHeight);
  gtk_widget_set_halign(line, GTK_ALIGN_FILL);
  gtk_widget_set_valign(line, GTK_ALIGN_START);
  gtk_widget_set_no_show_all(line, TRUE);
  g_signal_connect(line, "draw", G_CALLBACK(draw_line), nullptr);
  g_signal_connect(line, "map", G_CALLBACK(take_no_input), nullptr);
  g_signal_connect(line, "map", G_CALLBACK(start_sweep), nullptr);
  g_signal_connect(line, "unmap", G_CALLBACK(stop_sweep), nullptr);
  return line;
}

}  // namespace

Status GtkBackend::show_progress_line(std::string_view label, bool shown) {
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  if (!shown) {
    if (record->progress_line != nullptr) gtk_widget_hide(record->progress_line);
    return success();
  }
  if (record->progress_line == nullptr) {
    GtkWidget* overlay = gtk_bin_get_child(GTK_BIN(record->window));
    if (overlay == nullptr || !GTK_IS_OVERLAY(overlay)) return Error{"the window has no place for a progress line"};
    record->progress_line = make_line();
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), record->progress_line);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), record->progress_line, TRUE);
  }
  // Just below the menu bar, which full screen hides.
  const bool bar_shown = record->menu_bar != nullptr && gtk_widget_get_visible(record->menu_bar);
  gtk_widget_set_margin_top(record->progress_line, bar_shown ? record->menu_bar_height : 0);
  gtk_widget_show(record->progress_line);
  return success();
}

}  // namespace playnook::backend::gtk
