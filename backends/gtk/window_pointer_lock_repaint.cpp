// Without accelerated compositing the web view paints its page from its draw handler. When a page
// locks the pointer, the engine makes the view's window a native X child window (it grabs and
// warps the pointer on it), and it stays one. GDK paints such a child straight onto the window's
// own cairo surface, without a buffer of its own, and nothing flushes that surface afterwards:
// cairo's X11 backend holds the drawing back, so from the lock on the window shows one picture
// until a resize replaces the surface, even after the lock has ended. Flushing the target once the
// view has drawn hands each frame to the X server; where GDK paints into a buffer of its own (no
// lock yet, or compositing on), the flush finds nothing to do.
#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

void keep_repainting_after_pointer_lock(WebKitWebView* view) {
  g_signal_connect_after(view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) -> gboolean {
                           cairo_surface_flush(cairo_get_target(cr));
                           return FALSE;
                         }),
                         nullptr);
}

}  // namespace playnook::backend::gtk
