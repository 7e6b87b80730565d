// The engine runs the page of a view whose window has never been mapped as a page in the
// background: it fetches subresources about three times slower (a lobby of a hundred thumbnails
// took 2.7 s instead of 1.1 s). The view of a window created hidden is mapped inside its window,
// which stays unmapped: nothing is on screen until the window is shown, and the engine treats the
// view as visible meanwhile.
#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

void run_hidden_view_as_visible(WindowRecord& record) {
  gtk_widget_realize(GTK_WIDGET(record.window));
  gtk_widget_map(GTK_WIDGET(record.view));
}

}  // namespace playnook::backend::gtk
