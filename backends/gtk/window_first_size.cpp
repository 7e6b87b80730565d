// A resizable window starts at the size it asked for only where that fits the monitor it opens
// on; else smaller, so that the window manager need not shrink it after the page's first script
// has already sized the game (on a 1366×768 laptop, 1280×800 plus the title bar and menu bar is
// taller than the screen, and a game that sized itself once had its bottom off screen).
//
// The window manager's frame is asked for once, as the backend starts, where the window manager
// answers such a request (X11, _NET_REQUEST_FRAME_EXTENTS: openbox, mutter, KWin, xfwm4 do), and
// never waited for: by the time the main window is built the answer is there (openbox takes about
// 10 ms, the splash and the engine's start-up come in between). Where it is not yet, or elsewhere,
// a title bar of usual height is assumed, and a window still hidden is fitted again when the
// answer comes.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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
// The window manager answers at once; a hidden window is fitted again if it answers within this.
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

}  // namespace

WindowManagerFrame::~WindowManagerFrame() { drop_stand_in(); }

void WindowManagerFrame::drop_stand_in() {
  if (stand_in_ != nullptr) gtk_widget_destroy(stand_in_);
  stand_in_ = nullptr;
}

// A stand-in decorated window is asked about, never mapped: realizing the real window this early
// would make GTK forget its default size (it came up, and came back from full screen, at its
// minimum size).
void WindowManagerFrame::ask() {
  if (asked_) return;
  asked_ = true;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) return;
  stand_in_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Not the application's name, which an untitled window takes: nothing should take it for a
  // window of the application. It is gone once the window manager has answered.
  gtk_window_set_title(GTK_WINDOW(stand_in_), "frame extents");
  gtk_widget_realize(stand_in_);
  GdkWindow* gdk_window = gtk_widget_get_window(stand_in_);
  if (gdk_window == nullptr) return;
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = GDK_WINDOW_XID(gdk_window);
  request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(GDK_DISPLAY_XDISPLAY(display));
}

bool WindowManagerFrame::pending() const { return stand_in_ != nullptr && !answer_; }

std::optional<backend_rules::FrameExtents> WindowManagerFrame::answer() {
  if (answer_ || stand_in_ == nullptr) return answer_;
  GdkWindow* gdk_window = gtk_widget_get_window(stand_in_);
  if (gdk_window == nullptr) return std::nullopt;
  GdkDisplay* display = gdk_window_get_display(gdk_window);
  const auto frame = read_frame_extents(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk_window),
                                        gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS"));
  if (!frame) return std::nullopt;
  const double scale = gdk_window_get_scale_factor(gdk_window);
  answer_ =
      backend_rules::FrameExtents{frame->left / scale, frame->right / scale, frame->top / scale, frame->bottom / scale};
  drop_stand_in();  // answered: nothing more to ask it
  return answer_;
}

namespace {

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

Size first_window_size(GtkWindow* window, const Size& wanted, const std::optional<Size>& minimum, int menu_bar_height,
                       WindowManagerFrame& frame) {
  if (!gtk_window_get_decorated(window)) return wanted;
  GdkMonitor* monitor = opening_monitor(gtk_widget_get_display(GTK_WIDGET(window)));
  if (monitor == nullptr) return wanted;
  GdkRectangle work{};
  gdk_monitor_get_workarea(monitor, &work);  // logical pixels
  return backend_rules::fit_in_work_area(wanted,
                                         Size{static_cast<double>(work.width), static_cast<double>(work.height)},
                                         frame.answer().value_or(kAssumedFrame), menu_bar_height, minimum);
}

void fit_again_when_the_frame_is_known(GtkBackend& backend, std::string label, Size wanted, std::optional<Size> minimum,
                                       int menu_bar_height) {
  if (!backend.window_manager_frame().pending()) return;
  struct Refit {
    GtkBackend* backend;
    std::string label;
    Size wanted;
    std::optional<Size> minimum;
    int menu_bar_height;
    std::chrono::steady_clock::time_point deadline;
  };
  Refit* refit = std::make_unique<Refit>(Refit{&backend, std::move(label), wanted, minimum, menu_bar_height,
                                               std::chrono::steady_clock::now() + kFrameAnswerWait})
                     .release();  // owned by the timer source
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 5,
      [](gpointer data) -> gboolean {
        auto& job = *static_cast<Refit*>(data);
        WindowManagerFrame& frame = job.backend->window_manager_frame();
        WindowRecord* record = job.backend->find(job.label);
        if (record == nullptr || gtk_widget_get_mapped(GTK_WIDGET(record->window))) return G_SOURCE_REMOVE;
        if (!frame.answer()) {
          if (std::chrono::steady_clock::now() < job.deadline) return G_SOURCE_CONTINUE;
          frame.give_up();
          return G_SOURCE_REMOVE;
        }
        const Size first = first_window_size(record->window, job.wanted, job.minimum, job.menu_bar_height, frame);
        gtk_window_set_default_size(record->window, static_cast<int>(first.width),
                                    static_cast<int>(first.height) + job.menu_bar_height);
        lay_out_hidden_window(record->window);
        return G_SOURCE_REMOVE;
      },
      refit, +[](gpointer data) { std::unique_ptr<Refit>(static_cast<Refit*>(data)).reset(); });
}

}  // namespace playnook::backend::gtk
