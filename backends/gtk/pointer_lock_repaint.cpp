// Engine quirk: with accelerated compositing off (machines without a GPU render node, see
// rendering_mode.cpp), a web view stops showing new frames once its page locks the pointer: the
// page keeps drawing, the window keeps the last picture, during the lock and after it ends, until
// the view is given a new size. The bare engine window does the same in that mode, and not with
// compositing on.
//
// Workaround: a moment after a lock starts, and again after it ends, the view gets a size one
// pixel smaller and its own size back at the window's next layout, which restarts its
// repainting. The engine tells the window of neither moment (its pointer grab bypasses GDK), so a
// script in a world of its own reports the document's pointerlockchange events.
#include <string>

#include "backends/gtk/gtk_backend_impl.h"
#include "web/runtime_scripts.h"

namespace playnook::host::gtk {

namespace {

constexpr const char* kWorld = "playnook-pointer-lock";
constexpr const char* kHandler = "pointerLock";
// The view's grab and its new picture settle only after the change is reported.
constexpr guint kSettleMs = 500;

void restart_repainting(WebKitWebView* view) {
  GtkWidget* widget = GTK_WIDGET(view);
  GtkAllocation allocation{};
  gtk_widget_get_allocation(widget, &allocation);
  if (allocation.width <= 1 || allocation.height <= 1) return;
  GtkAllocation nudged = allocation;
  nudged.height -= 1;
  gtk_widget_size_allocate(widget, &nudged);
  // Its own size comes back with the window's next layout.
  gtk_widget_queue_resize(widget);
}

void on_lock_change(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  // A weak reference: the view may be gone when the timer fires.
  auto* view = static_cast<GWeakRef*>(g_malloc0(sizeof(GWeakRef)));
  g_weak_ref_init(view, static_cast<WindowRecord*>(data)->view);
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, kSettleMs,
      [](gpointer ref) -> gboolean {
        if (gpointer alive = g_weak_ref_get(static_cast<GWeakRef*>(ref))) {
          restart_repainting(WEBKIT_WEB_VIEW(alive));
          g_object_unref(alive);
        }
        return G_SOURCE_REMOVE;
      },
      view,
      [](gpointer ref) {
        g_weak_ref_clear(static_cast<GWeakRef*>(ref));
        g_free(ref);
      });
}

}  // namespace

void keep_repainting_under_pointer_lock(WindowRecord& record, WebKitUserContentManager* manager) {
  const std::string source(embedded::pointer_lock_watch_js);
  WebKitUserScript* script =
      webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  const std::string signal = std::string("script-message-received::") + kHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_lock_change), &record);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandler, kWorld);
}

}  // namespace playnook::host::gtk
