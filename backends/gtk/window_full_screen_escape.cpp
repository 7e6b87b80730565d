// One Escape ends both a page's element full screen and its pointer lock.
//
// WebKitGTK's view (2.50) takes the first Escape as "leave full screen" and keeps the pointer
// locked (measured: full screen ends, pointerLockElement stays, the player sees a normal window
// and no cursor until a second Escape, which the view also keeps from the page). Browsers end
// both at once. So when Escape leaves element full screen while the pointer is locked, the view
// is handed that Escape once more when the window is out of full screen: the engine then ends the
// lock as it does for an Escape without full screen; the page may hear that Escape once (as it
// heard the second Escape before). With only one of the two active, nothing changes.
//
// The engine grabs the pointer for a lock outside GDK's view of grabs, so whether a page holds a
// lock is told by a script in every frame, in a script world of its own that pages cannot reach.
#include <memory>
#include <string_view>

#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

// The Escape that left full screen, to hand again to the view once it has.
struct PendingUnlock {
  GObjectPtr<WebKitWebView> view;
  GdkEvent* escape = nullptr;
  // The view has said it left full screen; the window is out of it.
  // The page has left full screen (its fullscreenchange: the view is done leaving); the window is
  // out of it.
  bool page_left = false;
  bool window_left = false;
  guint retry = 0;
  int tries = 0;
  PendingUnlock() = default;
  PendingUnlock(const PendingUnlock&) = delete;
  PendingUnlock& operator=(const PendingUnlock&) = delete;
  ~PendingUnlock() {
    if (escape != nullptr) gdk_event_free(escape);
  }
};

namespace {

constexpr const char* kWorld = "playnook-pointer-lock";
constexpr const char* kHandler = "playnookPointerLock";

constexpr const char* kLockWatch = R"JS((function () {
  'use strict';
  const tell = function (what) { window.webkit.messageHandlers.playnookPointerLock.postMessage(what); };
  document.addEventListener('pointerlockchange', function () {
    tell(document.pointerLockElement !== null ? 'locked' : 'unlocked');
  });
  document.addEventListener('fullscreenchange', function () {
    if (document.fullscreenElement === null) tell('out-of-full-screen');
  });
})();)JS";

void unlock_when_both_left(WindowRecord& record);

void on_page_told(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  const GCharPtr text(jsc_value_to_string(value));
  const std::string_view what = text.get() != nullptr ? text.get() : "";
  if (what == "locked" || what == "unlocked") {
    record.pointer_locked = what == "locked";
  } else if (what == "out-of-full-screen" && record.unlock_after_full_screen != nullptr) {
    record.unlock_after_full_screen->page_left = true;
    unlock_when_both_left(record);
  }
}

constexpr guint kRetryMs = 100;
constexpr int kTries = 20;

// Until the view has wholly left full screen it takes the Escape for full screen again, unseen by
// the page (measured: handed over at leave-fullscreen, or when the window is out of full screen,
// it ended the lock in some runs only, and in none under the sanitizer build). So it waits for the
// page's own fullscreenchange as well, and is handed over again, a tenth of a second apart, until
// the page's documents tell that the lock has ended (two seconds at most).
gboolean hand_escape_over(gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  PendingUnlock* pending = record.unlock_after_full_screen;
  if (pending == nullptr) return G_SOURCE_REMOVE;
  if (!record.pointer_locked || pending->tries++ == kTries) {
    pending->retry = 0;
    record.unlock_after_full_screen = nullptr;
    delete pending;
    return G_SOURCE_REMOVE;
  }
  gtk_widget_event(GTK_WIDGET(pending->view.get()), pending->escape);
  return G_SOURCE_CONTINUE;
}

}  // namespace

void forget_pending_unlock(WindowRecord& record) {
  PendingUnlock* pending = record.unlock_after_full_screen;
  if (pending == nullptr) return;
  if (pending->retry != 0) g_source_remove(pending->retry);
  record.unlock_after_full_screen = nullptr;
  delete pending;
}

namespace {

gboolean on_view_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  if (record.element_full_screen && event->keyval == GDK_KEY_Escape && record.pointer_locked) {
    auto pending = std::make_unique<PendingUnlock>();
    pending->view.reset(WEBKIT_WEB_VIEW(g_object_ref(record.view)));
    pending->escape = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
    forget_pending_unlock(record);  // an Escape that did not leave (none is expected)
    record.unlock_after_full_screen = pending.release();
  }
  return FALSE;  // the view leaves full screen with it
}

// Handed over once the page has left full screen and the window is out of it, whichever comes last.
void unlock_when_both_left(WindowRecord& record) {
  PendingUnlock* pending = record.unlock_after_full_screen;
  if (pending == nullptr || !pending->page_left || !pending->window_left || pending->retry != 0) return;
  gtk_widget_event(GTK_WIDGET(pending->view.get()), pending->escape);
  pending->retry = g_timeout_add(kRetryMs, hand_escape_over, &record);
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  const bool left_full_screen = (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0 &&
                                (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) == 0;
  if (!left_full_screen || record.unlock_after_full_screen == nullptr) return FALSE;
  record.unlock_after_full_screen->window_left = true;
  unlock_when_both_left(record);
  return FALSE;
}

}  // namespace

void let_escape_end_pointer_lock_too(WindowRecord& record) {
  GtkWidget* view = GTK_WIDGET(record.view);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_view_key_press), &record);
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(record.view);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandler, kWorld);
  g_signal_connect(manager, "script-message-received::playnookPointerLock", G_CALLBACK(on_page_told), &record);
  WebKitUserScript* script =
      webkit_user_script_new_for_world(kLockWatch, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  g_signal_connect(record.window, "window-state-event", G_CALLBACK(on_window_state), &record);
}

}  // namespace playnook::backend::gtk
