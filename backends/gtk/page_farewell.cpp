// Before the run ends, and before the last window closes, each page leaves as a closed browser
// tab does, and what it saves on the way is kept:
//  1. its window hides: the page hears visibilitychange to "hidden";
//  2. the live page is given its pagehide (a script in the page dispatches it), and the host
//     waits until the IndexedDB requests and transactions the page opened have ended;
//  3. the view goes to a blank page, so the page runs its unload handlers (a beforeunload prompt
//     is answered "leave" without being shown; the engine's own pagehide of that unload is not
//     passed on, the page has had its one);
//  4. the engine gets a moment to hand over what the page queued (beacons, localStorage).
// Measured with WebKitGTK 2.50 (tests/e2e/test_playing.py keeps the table): a view that simply
// goes to a blank page puts the page in its back/forward cache (pagehide with persisted true)
// and drops every IndexedDB transaction opened in visibilitychange or pagehide, in 8 of 8 quits;
// the same transactions opened while the page is still live commit. A page that never finishes
// leaving does not hold the run, which ends after a bounded time anyway.
#include <memory>
#include <utility>
#include <vector>

#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

namespace {

// The longest a run waits for its pages to leave.
constexpr guint kLimitMs = 1000;
// The longest a page's own leaving (step 2) may take before its view goes blank anyway.
constexpr guint kPageLeavingMs = 650;
// After the pages have gone, the engine's network process still sends what they queued
// (beacons, storage writes); it stops when this process ends.
constexpr guint kSettleMs = 250;

// In every top-level document, before the page's own scripts: keeps count of the IndexedDB
// requests and transactions in flight, and offers the host the page's leaving (step 2), whose
// promise resolves once nothing the page opened is left in flight. The page cannot replace the
// function; at worst it stalls it, which the host's limits bound.
constexpr const char* kLeavingScript = R"JS((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__playnookLeave__')) return;
  const listen = EventTarget.prototype.addEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Transition = window.PageTransitionEvent;
  const Channel = MessageChannel;
  const PromiseType = Promise;
  const inFlight = new Set();
  let whenQuiet = null;
  const track = function (what, endings) {
    inFlight.add(what);
    const ended = function () {
      inFlight.delete(what);
      if (inFlight.size === 0 && whenQuiet) whenQuiet();
    };
    for (const type of endings) listen.call(what, type, ended);
    return what;
  };
  const watch = function (proto, name, endings) {
    const original = proto && proto[name];
    if (typeof original !== 'function') return;
    proto[name] = { [name](...args) { return track(original.apply(this, args), endings); } }[name];
  };
  if (window.IDBFactory) {
    watch(IDBFactory.prototype, 'open', ['success', 'error']);
    watch(IDBFactory.prototype, 'deleteDatabase', ['success', 'error']);
  }
  if (window.IDBDatabase) watch(IDBDatabase.prototype, 'transaction', ['complete', 'abort']);

  // The page hears one pagehide: the one given while it is live, not the unload's after it.
  let given = false;
  listen.call(window, 'pagehide', function (event) {
    if (given && event.isTrusted) event.stopImmediatePropagation();
  }, true);

  const nextTask = function () {
    return new PromiseType(function (resolve) {
      const channel = new Channel();
      channel.port1.onmessage = function () { resolve(); };
      channel.port2.postMessage(null);
    });
  };
  const hidden = function () {
    if (document.visibilityState === 'hidden') return PromiseType.resolve();
    return new PromiseType(function (resolve) {
      listen.call(document, 'visibilitychange', resolve, { once: true });
      setTimeout(resolve, 250);
    });
  };
  const leave = async function () {
    if (given) return false;
    await hidden();  // after the page's own visibilitychange handlers
    given = true;
    if (Transition) dispatch.call(window, new Transition('pagehide', { persisted: false }));
    // A save often opens its database first and its transaction a task or two later.
    for (let quietTasks = 0; quietTasks < 2;) {
      await nextTask();
      if (inFlight.size === 0) { quietTasks += 1; continue; }
      quietTasks = 0;
      await new PromiseType(function (resolve) { whenQuiet = resolve; });
      whenQuiet = null;
    }
    return true;
  };
  Object.defineProperty(window, '__playnookLeave__', { value: leave });
})();)JS";

constexpr const char* kLeaveCall =
    "return typeof window.__playnookLeave__ === 'function' ? await window.__playnookLeave__() : null;";

// The data key on a leaving view that finds its farewell from the page's answer (cleared when
// the farewell ends, so a late answer finds nothing).
constexpr const char* kLeavingKey = "playnook-leaving";

struct Farewell;

struct LeavingView {
  Farewell* farewell = nullptr;
  GObjectPtr<WebKitWebView> view;
  std::vector<gulong> handlers;
  bool blank = false;  // sent to the blank page (step 3)
  bool gone = false;
};

struct Farewell {
  std::function<void()> done;
  std::vector<std::unique_ptr<LeavingView>> views;
  std::size_t pending = 0;
  guint limit = 0;
  guint page_leaving = 0;
  guint settle = 0;
};

void finish(Farewell* farewell) {
  const std::unique_ptr<Farewell> owned(farewell);
  if (owned->limit) g_source_remove(owned->limit);
  if (owned->page_leaving) g_source_remove(owned->page_leaving);
  if (owned->settle) g_source_remove(owned->settle);
  for (const auto& leaving : owned->views) {
    for (const gulong handler : leaving->handlers) g_signal_handler_disconnect(leaving->view.get(), handler);
    g_object_set_data(G_OBJECT(leaving->view.get()), kLeavingKey, nullptr);
  }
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

void go_blank(LeavingView& leaving) {
  if (leaving.blank) return;
  leaving.blank = true;
  webkit_web_view_load_uri(leaving.view.get(), "about:blank");
}

// A page that has not finished leaving in time goes blank anyway.
gboolean stop_waiting_for_pages(gpointer data) {
  auto* farewell = static_cast<Farewell*>(data);
  farewell->page_leaving = 0;
  std::vector<LeavingView*> views;
  for (const auto& view : farewell->views) views.push_back(view.get());
  for (LeavingView* view : views) go_blank(*view);
  return G_SOURCE_REMOVE;
}

// The page has left (or has no leaving to offer): its view goes blank. `data`: a reference to the
// view, whose farewell may have ended meanwhile.
void on_page_left(GObject* source, GAsyncResult* result, gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(source);
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view, result, nullptr))
    g_object_unref(value);
  if (auto* leaving = static_cast<LeavingView*>(g_object_get_data(G_OBJECT(view), kLeavingKey))) go_blank(*leaving);
  g_object_unref(data);
}

void has_left(LeavingView& leaving) {
  if (leaving.gone) return;
  leaving.gone = true;
  Farewell& farewell = *leaving.farewell;
  if (--farewell.pending > 0 || farewell.settle != 0) return;
  farewell.settle = g_timeout_add(kSettleMs, finish_when_due, &farewell);
}

// Only the blank page's load counts: one of the page's own may still end before it.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& leaving = *static_cast<LeavingView*>(data);
  if (event == WEBKIT_LOAD_FINISHED && leaving.blank) has_left(leaving);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  auto& leaving = *static_cast<LeavingView*>(data);
  if (leaving.blank) has_left(leaving);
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
  leaving->page_leaving = g_timeout_add(kPageLeavingMs, stop_waiting_for_pages, leaving);
  // The unload that follows takes the page out for good: nothing keeps it for Back, where its
  // storage would wait unwritten. The run is ending, so no later page misses that cache.
  webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(leaving->views.front()->view.get()), FALSE);
  for (const auto& view : leaving->views) {
    WebKitWebView* web_view = view->view.get();
    g_object_set_data(G_OBJECT(web_view), kLeavingKey, view.get());
    webkit_web_view_call_async_javascript_function(web_view, kLeaveCall, -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_page_left, g_object_ref(web_view));
  }
}

void prepare_pages_leaving(WebKitUserContentManager* manager) {
  WebKitUserScript* script = webkit_user_script_new(kLeavingScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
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
