// A resizable window starts at the size it asked for only where that fits the monitor it opens
// on; else smaller, so that the window manager need not shrink it after the page's first script
// has already sized the game (on a 1366×768 laptop, 1280×800 plus the title bar and menu bar is
// taller than the screen, and a game that sized itself once had its bottom off screen).
//
// The window manager's frame is asked for before the window is shown, where the window manager
// answers such a request (X11, _NET_REQUEST_FRAME_EXTENTS: openbox, mutter, KWin, xfwm4 do);
// elsewhere a title bar of usual height is assumed.
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "backends/gtk/gtk_backend_impl.h"
#include "runtime/backend_rules/window_fit.h"

// Last: Xlib defines macros (Status, None, Bool) that the headers above would trip over.
#include <gdk/gdkx.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace playnook::backend::gtk {

namespace {

// A client-side or unknown title bar: about GNOME's.
constexpr backend_rules::FrameExtents kAssumedFrame{0, 0, 40, 0};
// The window manager answers at once; one that does not is not waited for longer.
constexpr auto kFrameAnswerWait = std::chrono::milliseconds(300);

std::optional<backend_rules::FrameExtents> read_frame_extents(Display* display, Window window, Atom extents_atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<backend_rules::FrameExtents> found;
  if (XGetWindowProperty(display, window, extents_atom, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 4) {
    const auto* values = reinterpret_cast<const long*>(data);  // format 32 comes as longs
    found = backend_rules::FrameExtents{static_cast<double>(values[0]), static_cast<double>(values[1]),
                                        static_cast<double>(values[2]), static_cast<double>(values[3])};
  }
  if (data != nullptr) XFree(data);
  return found;
}

struct WidgetDestroy {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};

// The X11 window manager's frame for a window like `window`, in logical pixels. A stand-in window
// of the same kind is asked about, never mapped: realizing the real window this early would make
// GTK forget its default size (it came up, and came back from full screen, at its minimum size).
std::optional<backend_rules::FrameExtents> x11_frame_extents(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS")))
    return std::nullopt;
  const std::unique_ptr<GtkWidget, WidgetDestroy> stand_in(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_decorated(GTK_WINDOW(stand_in.get()), gtk_window_get_decorated(window));
  gtk_window_set_type_hint(GTK_WINDOW(stand_in.get()), gtk_window_get_type_hint(window));
  gtk_window_set_resizable(GTK_WINDOW(stand_in.get()), gtk_window_get_resizable(window));
  gtk_widget_realize(stand_in.get());
  GdkWindow* gdk_window = gtk_widget_get_window(stand_in.get());
  if (gdk_window == nullptr) return std::nullopt;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const Window xid = GDK_WINDOW_XID(gdk_window);
  const Atom extents_atom = gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS");
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = xid;
  request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(xdisplay, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  const auto deadline = std::chrono::steady_clock::now() + kFrameAnswerWait;
  std::optional<backend_rules::FrameExtents> frame;
  do {
    XSync(xdisplay, False);
    frame = read_frame_extents(xdisplay, xid, extents_atom);
    if (!frame) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (!frame && std::chrono::steady_clock::now() < deadline);
  if (!frame) return std::nullopt;
  const double scale = gdk_window_get_scale_factor(gdk_window);
  return backend_rules::FrameExtents{frame->left / scale, frame->right / scale, frame->top / scale,
                                     frame->bottom / scale};
}

// The monitor a new window opens on: the one under the pointer, where window managers place
// new windows and GTK centres them; else the primary one.
GdkMonitor* opening_monitor(GdkDisplay* display) {
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (pointer != nullptr) {
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    if (GdkMonitor* under = gdk_display_get_monitor_at_point(display, x, y)) return under;
  }
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  return gdk_display_get_monitor(display, 0);
}

}  // namespace

Size first_window_size(GtkWindow* window, const Size& wanted, const std::optional<Size>& minimum, int menu_bar_height) {
  if (!gtk_window_get_decorated(window)) return wanted;
  GdkMonitor* monitor = opening_monitor(gtk_widget_get_display(GTK_WIDGET(window)));
  if (monitor == nullptr) return wanted;
  GdkRectangle work{};
  gdk_monitor_get_workarea(monitor, &work);  // logical pixels
  const backend_rules::FrameExtents frame = x11_frame_extents(window).value_or(kAssumedFrame);
  return backend_rules::fit_in_work_area(
      wanted, Size{static_cast<double>(work.width), static_cast<double>(work.height)}, frame, menu_bar_height, minimum);
}

}  // namespace playnook::backend::gtk
