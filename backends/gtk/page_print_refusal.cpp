// No page prints: the engine's print request is answered "handled" and nothing is printed.
//
// The host start-up scripts replace `window.print` in the top document only, and any frame (an
// ad included) can still ask the view to print: `print()` in a frame, or the top document's
// original function called through a same-origin frame. Unanswered, GTK's modal print dialog
// opens without a gesture, and while it is up neither Quit nor the close button ends the run; a
// page reopening it in a loop kept the client running until it was killed.
#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

void refuse_printing(WebKitWebView* view) {
  g_signal_connect(view, "print", G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer) -> gboolean {
                     return TRUE;  // handled: no dialog, nothing printed
                   }),
                   nullptr);
}

}  // namespace playnook::backend::gtk
