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
#include "runtime/keys_lent_to_page.h"

namespace playnook::host::gtk {

namespace {

KeyPress press_of(const GdkEventKey& event) {
  return KeyPress{event.time, event.hardware_keycode, event.keyval, static_cast<std::uint32_t>(event.state)};
}

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto& lent = *static_cast<KeysLentToPage*>(data);
  GtkWindow* window = GTK_WINDOW(widget);
  GtkWidget* focus = gtk_window_get_focus(window);
  if (focus == nullptr || !WEBKIT_IS_WEB_VIEW(focus)) return FALSE;
  const KeyPress press = press_of(*event);
  if (lent.take_back(press)) return FALSE;  // the page left it alone
  if (!gtk_window_propagate_key_event(window, event)) return FALSE;
  lent.lend(press);
  return TRUE;
}

}  // namespace

void give_page_first_look_at_keys(GtkWindow* window) {
  // Connected before anything else handles the window's keys (the menu bar connects its own
  // handler when it is packed), so it runs first.
  g_signal_connect_data(
      window, "key-press-event", G_CALLBACK(on_key_press), std::make_unique<KeysLentToPage>().release(),
      [](gpointer lent, GClosure*) { std::unique_ptr<KeysLentToPage>(static_cast<KeysLentToPage*>(lent)).reset(); },
      GConnectFlags{});
}

}  // namespace playnook::host::gtk
