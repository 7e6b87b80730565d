// Before the run ends, and before the last window closes, each page leaves as a closed browser
// tab does: its window hides (the page hears visibilitychange to "hidden"), then the view goes to a
// blank page, so the page runs its pagehide and unload handlers (a beforeunload prompt is answered
// "leave" without being shown). Ending the process at once would cut those handlers off together
// with the beacons and storage writes they queued in the engine's other processes; a page that
// never finishes leaving does not hold the run, which ends after a bounded time anyway.
#include <memory>
#include <utility>
#include <vector>

#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

namespace {

// The longest a run waits for its pages to leave.
constexpr guint kLimitMs = 1000;
// After the pages have gone, the engine's network process still sends what they queued
// (beacons, storage writes); it stops when this process ends.
constexpr guint kSettleMs = 250;

struct Farewell;

struct LeavingView {
  Farewell* farewell = nullptr;
  GObjectPtr<WebKitWebView> view;
  std::vector<gulong> handlers;
  bool gone = false;
};

struct Farewell {
  std::function<void()> done;
  std::vector<std::unique_ptr<LeavingView>> views;
  std::size_t pending = 0;
  guint limit = 0;
  guint settle = 0;
};

void finish(Farewell* farewell) {
  const std::unique_ptr<Farewell> owned(farewell);
  if (owned->limit) g_source_remove(owned->limit);
  if (owned->settle) g_source_remove(owned->settle);
  for (const auto& leaving : owned->views)
    for (const gulong handler : leaving->handlers) g_signal_handler_disconnect(leaving->view.get(), handler);
  const std::function<void()> done = std::move(owned->done);
  if (done) done();
}

// Either timer: the one that fires is over, finish() removes the other.
gboolean finish_when_due(gpointer data) {
  auto* farewell = static_cast<Farewell*>(data);
  const guint firing = g_source_get_id(g_main_current_source());
  if (farewell->limit == firing) farewell->limit = 0;
  if (farewell->settle == firing) farewell->settle = 0;
  finish(farewell);
  return G_SOURCE_REMOVE;
}

void has_left(LeavingView& leaving) {
  if (leaving.gone) return;
  leaving.gone = true;
  Farewell& farewell = *leaving.farewell;
  if (--farewell.pending > 0 || farewell.settle != 0) return;
  farewell.settle = g_timeout_add(kSettleMs, finish_when_due, &farewell);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) has_left(*static_cast<LeavingView*>(data));
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  has_left(*static_cast<LeavingView*>(data));
  return TRUE;
}

void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  has_left(*static_cast<LeavingView*>(data));
}

// Nothing is shown while leaving: a beforeunload question is answered "leave", other dialogs are
// dismissed.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  return TRUE;
}

}  // namespace

void bid_pages_farewell(const std::vector<WindowRecord*>& records, std::function<void()> done) {
  auto farewell = std::make_unique<Farewell>();
  farewell->done = std::move(done);
  for (WindowRecord* record : records) {
    if (record->load->leaving()) continue;
    record->load->leave();
    gtk_widget_hide(GTK_WIDGET(record->window));
    auto leaving = std::make_unique<LeavingView>();
    leaving->farewell = farewell.get();
    leaving->view.reset(WEBKIT_WEB_VIEW(g_object_ref(record->view)));
    LeavingView* raw = leaving.get();
    WebKitWebView* view = record->view;
    leaving->handlers = {
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), raw),
        g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), raw),
        g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_terminated), raw),
        g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), raw),
    };
    farewell->views.push_back(std::move(leaving));
    ++farewell->pending;
  }
  if (farewell->pending == 0) {
    finish(farewell.release());
    return;
  }
  // Owned by its timers and handlers from here until finish().
  Farewell* leaving = farewell.release();
  leaving->limit = g_timeout_add(kLimitMs, finish_when_due, leaving);
  // Navigating away only once every handler is in place: a blank page can finish loading at once.
  // The views are listed first because a load that fails at once may finish the farewell.
  std::vector<WebKitWebView*> views;
  for (const auto& view : leaving->views) views.push_back(view->view.get());
  for (WebKitWebView* view : views) webkit_web_view_load_uri(view, "about:blank");
}

bool GtkBackend::close_requested(WindowRecord& record) {
  // Only the last window: closing it ends the run. Other windows close at once (the splash at
  // the reveal).
  if (ending_ || record.load->leaving() || windows_.size() != 1) return false;
  // Held until it is destroyed, whatever else happens to it meanwhile.
  auto* window = GTK_WIDGET(g_object_ref(record.window));
  bid_pages_farewell({&record}, [window] {
    gtk_widget_destroy(window);
    g_object_unref(window);
  });
  return true;
}

}  // namespace playnook::backend::gtk
