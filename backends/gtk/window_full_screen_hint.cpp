// A short note on entering full screen that says how to leave it ("Press F11 …" for the window's
// own full screen, "Press Esc …" for a page's), fading out after a few seconds. It lies over the
// page and lets every click and key through: a game in full screen loses nothing to it. Other
// short notes (a download that is not saved) take the same place and look.
#include <memory>

#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

// The note's label and the timers that show and fade it.
struct FullScreenHint {
  GtkLabel* label = nullptr;
  guint source = 0;  // the wait before fading, then the fade's steps
  double opacity = 1;
};

namespace {

constexpr guint kShownMs = 3500;
constexpr guint kFadeStepMs = 30;
constexpr double kFadeStep = 0.05;  // 20 steps: a fade of 0.6 s

constexpr const char* kStyle =
    ".full-screen-hint { background-color: rgba(16, 10, 24, 0.88); color: rgba(255, 255, 255, 0.92);"
    " border: 1px solid rgba(217, 70, 239, 0.45); border-radius: 10px; padding: 12px 22px; margin-top: 28px;"
    " font-weight: bold; }";

void stop_timer(FullScreenHint& hint) {
  if (hint.source != 0) g_source_remove(hint.source);
  hint.source = 0;
}

gboolean fade_step(gpointer data) {
  auto& hint = *static_cast<FullScreenHint*>(data);
  hint.opacity -= kFadeStep;
  if (hint.opacity > 0) {
    gtk_widget_set_opacity(GTK_WIDGET(hint.label), hint.opacity);
    return G_SOURCE_CONTINUE;
  }
  hint.source = 0;
  gtk_widget_hide(GTK_WIDGET(hint.label));
  return G_SOURCE_REMOVE;
}

gboolean start_fading(gpointer data) {
  auto& hint = *static_cast<FullScreenHint*>(data);
  hint.source = g_timeout_add(kFadeStepMs, fade_step, &hint);
  return G_SOURCE_REMOVE;
}

// The overlay gives the note a window of its own above the web view. With no input area, clicks
// and the pointer find the web view under it (the overlay's pass-through alone hands them to the
// top-level window instead: measured, the page got no click).
void take_no_input(GtkWidget* label, gpointer) {
  GdkWindow* window = gtk_widget_get_window(label);
  if (window == nullptr) return;
  cairo_region_t* nowhere = cairo_region_create();
  gdk_window_input_shape_combine_region(window, nowhere, 0, 0);
  cairo_region_destroy(nowhere);
}

}  // namespace

GtkWidget* with_full_screen_hint(WindowRecord& record, GtkWidget* content) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), content);

  GtkWidget* label = gtk_label_new(nullptr);
  GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), kStyle, -1, nullptr);
  GtkStyleContext* style = gtk_widget_get_style_context(label);
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_style_context_add_class(style, "full-screen-hint");
  gtk_widget_set_halign(label, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(label, GTK_ALIGN_START);
  gtk_widget_set_no_show_all(label, TRUE);  // hidden until full screen
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), label);
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), label, TRUE);
  g_signal_connect(label, "map", G_CALLBACK(take_no_input), nullptr);
  gtk_widget_show_all(overlay);

  // Owned by the label from here on.
  FullScreenHint* hint = std::make_unique<FullScreenHint>(FullScreenHint{GTK_LABEL(label), 0, 1}).release();
  g_object_set_data_full(G_OBJECT(label), "full-screen-hint", hint, [](gpointer data) {
    std::unique_ptr<FullScreenHint> owned(static_cast<FullScreenHint*>(data));
    stop_timer(*owned);
  });
  g_signal_connect(label, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer data) { stop_timer(*static_cast<FullScreenHint*>(data)); }),
                   hint);
  record.full_screen_hint = hint;  // the window, and with it the record, goes before the label
  return overlay;
}

void show_window_note(WindowRecord& record, const char* text) {
  FullScreenHint* hint = record.full_screen_hint;
  if (hint == nullptr) return;
  stop_timer(*hint);
  gtk_label_set_text(hint->label, text);
  hint->opacity = 1;
  gtk_widget_set_opacity(GTK_WIDGET(hint->label), 1);
  gtk_widget_show(GTK_WIDGET(hint->label));
  hint->source = g_timeout_add(kShownMs, start_fading, hint);
}

void show_full_screen_hint(WindowRecord& record, bool element) {
  show_window_note(record, element ? "Press Esc to leave full screen" : "Press F11 to leave full screen");
}

// A page that goes full screen in a window that already is changes nothing the window system
// sees, so the note for Escape is shown here; F11 still leaves the window's full screen (and
// with it the page's, page_first_keys.cpp).
void show_hint_over_window_full_screen(WindowRecord& record) {
  g_signal_connect(record.view, "enter-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer data) -> gboolean {
                     auto& rec = *static_cast<WindowRecord*>(data);
                     GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(rec.window));
                     rec.element_over_window_full_screen =
                         window != nullptr && (gdk_window_get_state(window) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
                     if (rec.element_over_window_full_screen) show_full_screen_hint(rec, true);
                     return FALSE;
                   }),
                   &record);
  g_signal_connect(record.view, "leave-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer data) -> gboolean {
                     static_cast<WindowRecord*>(data)->element_over_window_full_screen = false;
                     return FALSE;
                   }),
                   &record);
}

void hide_full_screen_hint(WindowRecord& record) {
  FullScreenHint* hint = record.full_screen_hint;
  if (hint == nullptr) return;
  stop_timer(*hint);
  gtk_widget_hide(GTK_WIDGET(hint->label));
}

}  // namespace playnook::backend::gtk
