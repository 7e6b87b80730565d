// GTK lays out a window only when it is shown, so the page of a window created hidden would start
// at 0×0 and a game that sizes its canvas once at start would stay empty after the reveal. Such
// a window is measured and given its default size at once, without being mapped: the web view has
// its real size before the page's first script runs, and showing the window changes nothing.
//
// The default size is the size of the window's content; a window that draws its own frame
// (client-side decorations, as GTK does on Wayland) takes its title bar and shadow margins out of
// its allocation. Measured under Weston: the page's first script saw 52 px less in each direction
// and then got a resize at the reveal. So what the frame took is measured and given back.
#include <algorithm>

#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

void lay_out_hidden_window(GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  GtkRequisition minimum{}, natural{};
  gtk_widget_get_preferred_size(widget, &minimum, &natural);
  int width = 0, height = 0;
  gtk_window_get_default_size(window, &width, &height);
  // Unset (-1) for a window that takes its content's size.
  GtkAllocation allocation{0, 0, std::max(width, minimum.width), std::max(height, minimum.height)};
  gtk_widget_size_allocate(widget, &allocation);
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
  if (content == nullptr || width <= 0 || height <= 0) return;
  GtkAllocation inner{};
  gtk_widget_get_allocation(content, &inner);
  const int frame_width = allocation.width - inner.width, frame_height = allocation.height - inner.height;
  if (frame_width <= 0 && frame_height <= 0) return;
  allocation.width += std::max(frame_width, 0);
  allocation.height += std::max(frame_height, 0);
  gtk_widget_size_allocate(widget, &allocation);
}

}  // namespace playnook::backend::gtk
