// Keys reach the page before the window's shortcuts, its mnemonics and the menu bar's F10.
//
// A GTK window activates its accelerators before its focused widget sees a key, so a game in the
// web view would never get Control+W, F11 or F10 even when it calls preventDefault. The web view
// takes every key it is given, hands it to the page asynchronously, and delivers the keys the page
// did not consume to the window a second time. So the first delivery of a press goes straight to
// the focused web view, and its second delivery takes the window's ordinary path: every handler
// and accelerator of the window, exactly as before, whatever binds it.
#include <memory>

#include "backends/gtk/gtk_backend_impl.h"
#include "runtime/backend_rules/keys_lent_to_page.h"

namespace playnook::backend::gtk {

namespace {

struct PageFirstKeys {
  const WindowRecord* record = nullptr;
  backend_rules::KeysLentToPage lent;
};

backend_rules::KeyPress press_of(const GdkEventKey& event) {
  return backend_rules::KeyPress{event.time, event.hardware_keycode, event.keyval,
                                 static_cast<std::uint32_t>(event.state)};
}

// F11 in the window's own full screen always leaves it, whatever the page does with keys (a page
// in full screen never gets it, as in browsers): a game that takes every key cannot trap the
// player. A page's element full screen is left with Escape instead, unless it began in the
// window's full screen: F11 then leaves both.
bool leaves_window_full_screen(GtkWindow* window, const WindowRecord& record, const GdkEventKey& event) {
  constexpr guint kModifiers = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK;
  if (event.keyval != GDK_KEY_F11 || (event.state & kModifiers) != 0) return false;
  if (record.element_full_screen && !record.element_over_window_full_screen) return false;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk_window != nullptr && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto& keys = *static_cast<PageFirstKeys*>(data);
  GtkWindow* window = GTK_WINDOW(widget);
  GtkWidget* focus = gtk_window_get_focus(window);
  if (focus == nullptr || !WEBKIT_IS_WEB_VIEW(focus)) return FALSE;
  if (leaves_window_full_screen(window, *keys.record, *event)) {
    if (keys.record->element_full_screen) {
      // The view's own Escape: the page leaves its full screen as it does on Escape.
      GdkEvent* escape = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
      escape->key.keyval = GDK_KEY_Escape;
      escape->key.hardware_keycode = 0;
      gtk_widget_event(focus, escape);
      gdk_event_free(escape);
    }
    gtk_window_unfullscreen(window);
    return TRUE;
  }
  if (keys.lent.take_back(press_of(*event))) return FALSE;  // the page left it alone
  // A returned key that the window then kept for itself (a shortcut) leaves the view waiting for
  // it, and the view passes on the next key unseen by the page as if it were that one. Given a
  // second time, the key reaches the page. (Before, such a key came back unhandled, was taken
  // for a new one and went to the page again, round and round: one press heard hundreds of times.)
  if (!gtk_window_propagate_key_event(window, event) && !gtk_window_propagate_key_event(window, event)) return FALSE;
  // Recorded as the view will return it: the view may rewrite the keysym (window_full_screen_letter_f.cpp).
  keys.lent.lend(press_of(*event));
  return TRUE;
}

}  // namespace

void give_page_first_look_at_keys(WindowRecord& record) {
  // Connected before anything else handles the window's keys (the menu bar connects its own
  // handler when it is packed), so it runs first.
  auto keys = std::make_unique<PageFirstKeys>();
  keys->record = &record;  // the record outlives the window's signals
  g_signal_connect_data(
      record.window, "key-press-event", G_CALLBACK(on_key_press), keys.release(),
      [](gpointer owned, GClosure*) { std::unique_ptr<PageFirstKeys>(static_cast<PageFirstKeys*>(owned)).reset(); },
      GConnectFlags{});
}

}  // namespace playnook::backend::gtk
