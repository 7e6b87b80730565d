// Keys reach the page before the window's shortcuts, its mnemonics and the menu bar's F10.
//
// A GTK window activates its accelerators before its focused widget sees a key, so a game in the
// web view would never get Control+W, F11 or F10 even when it calls preventDefault. The web view
// takes every key it is given, hands it to the page asynchronously, and delivers the keys the page
// did not consume to the window a second time. So the first delivery of a press goes straight to
// the focused web view, and its second delivery takes the window's ordinary path: every handler
// and accelerator of the window, exactly as before, whatever binds it.
//
// A page stuck in a script never answers, so nothing would come back: each lent key is followed
// by a question to the page, and a key whose question is not answered within the limit takes the
// window's path as if the page had left it (unanswered_page.h). While the page is known not to
// answer, keys take that path at once.
#include <memory>

#include "backends/gtk/gtk_backend_impl.h"
#include "runtime/backend_rules/keys_lent_to_page.h"
#include "runtime/backend_rules/unanswered_page.h"

namespace playnook::backend::gtk {

namespace {

struct GdkEventFree {
  void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
using GdkEventPtr = std::unique_ptr<GdkEvent, GdkEventFree>;

}  // namespace

struct PageFirstKeys {
  WindowRecord* record = nullptr;
  backend_rules::KeysLentToPage lent;
  backend_rules::KeysGivenUp given_up;
  backend_rules::PageAnswers answers;
  // A key the page did not answer is being given to the window.
  bool giving_to_window = false;
};

namespace {

backend_rules::KeyPress press_of(const GdkEventKey& event) {
  return backend_rules::KeyPress{event.time, event.hardware_keycode, event.keyval,
                                 static_cast<std::uint32_t>(event.state)};
}

constexpr guint kModifiers = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK;

// F11 in the window's own full screen always leaves it, whatever the page does with keys (a page
// in full screen never gets it, as in browsers): a game that takes every key cannot trap the
// player. A page's element full screen is left with Escape instead, unless it began in the
// window's full screen: F11 then leaves both.
bool leaves_window_full_screen(GtkWindow* window, const WindowRecord& record, const GdkEventKey& event) {
  if (event.keyval != GDK_KEY_F11 || (event.state & kModifiers) != 0) return false;
  if (record.element_full_screen && !record.element_over_window_full_screen) return false;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk_window != nullptr && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

// Escape in a page's element full screen: the view asks the page to leave, which a page that does
// not answer never does. The window leaves by itself; the view's own full-screen state stays as
// it is until the page answers.
bool leaves_element_full_screen_alone(WindowRecord& record, const GdkEventKey& event) {
  if (event.keyval != GDK_KEY_Escape || (event.state & kModifiers) != 0 || !record.element_full_screen) return false;
  gtk_window_unfullscreen(record.window);
  return true;
}

// The window's path for a key the page has not answered in time: every handler and accelerator of
// the window, but not the view (see on_view_key_press).
void give_to_window(PageFirstKeys& keys, GdkEvent* event) {
  if (leaves_element_full_screen_alone(*keys.record, event->key)) return;
  keys.giving_to_window = true;
  gtk_widget_event(GTK_WIDGET(keys.record->window), event);
  keys.giving_to_window = false;
}

// Asks the page behind the key it was just lent; `event` is the key as lent, given to the window
// if the page does not answer in time.
void ask_after_key(const std::shared_ptr<PageFirstKeys>& keys, GdkEventPtr event) {
  keys->answers.asked(backend_rules::PageAnswers::Clock::now());
  std::weak_ptr<PageFirstKeys> weak = keys;
  auto held = std::make_shared<GdkEventPtr>(std::move(event));
  ask_page(keys->record->view, [weak, held](bool answered) {
    auto alive = weak.lock();
    if (!alive) return;
    if (answered) {
      alive->answers.answered();
      return;
    }
    if (*held && alive->given_up.give_up(alive->lent, press_of(held->get()->key))) give_to_window(*alive, held->get());
  });
}

// The window hands the focused view every key it does not use itself: a key given to the window
// because the page did not answer is not handed to the page a second time.
gboolean on_view_key_press(GtkWidget*, GdkEventKey*, gpointer data) {
  return (*static_cast<std::shared_ptr<PageFirstKeys>*>(data))->giving_to_window ? TRUE : FALSE;
}

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  const auto& keys = *static_cast<std::shared_ptr<PageFirstKeys>*>(data);
  GtkWindow* window = GTK_WINDOW(widget);
  GtkWidget* focus = gtk_window_get_focus(window);
  if (focus == nullptr || !WEBKIT_IS_WEB_VIEW(focus) || keys->giving_to_window) return FALSE;
  if (leaves_window_full_screen(window, *keys->record, *event)) {
    if (keys->record->element_full_screen) {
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
  const backend_rules::KeyPress press = press_of(*event);
  if (keys->given_up.returned_late(press)) return TRUE;  // it went to the window already
  if (keys->lent.take_back(press)) return FALSE;         // the page left it alone
  if (keys->answers.hung(backend_rules::PageAnswers::Clock::now())) {
    ask_after_key(keys, nullptr);  // to learn when it answers again
    give_to_window(*keys, reinterpret_cast<GdkEvent*>(event));
    return TRUE;
  }
  // A returned key that the window then kept for itself (a shortcut) leaves the view waiting for
  // it, and the view passes on the next key unseen by the page as if it were that one. Given a
  // second time, the key reaches the page. (Before, such a key came back unhandled, was taken
  // for a new one and went to the page again, round and round: one press heard hundreds of times.)
  if (!gtk_window_propagate_key_event(window, event) && !gtk_window_propagate_key_event(window, event)) return FALSE;
  // Recorded as the view will return it: the view may rewrite the keysym (window_full_screen_letter_f.cpp).
  keys->lent.lend(press_of(*event));
  ask_after_key(keys, GdkEventPtr(gdk_event_copy(reinterpret_cast<GdkEvent*>(event))));
  return TRUE;
}

}  // namespace

void give_page_first_look_at_keys(WindowRecord& record) {
  // Connected before anything else handles the window's keys (the menu bar connects its own
  // handler when it is packed), so it runs first. Questions still in flight when the window goes
  // hold the keys only weakly.
  auto keys = std::make_shared<PageFirstKeys>();
  keys->record = &record;  // the record outlives the window's signals
  record.page_first_keys = keys;
  g_signal_connect_data(
      record.window, "key-press-event", G_CALLBACK(on_key_press), new std::shared_ptr<PageFirstKeys>(std::move(keys)),
      [](gpointer owned, GClosure*) { delete static_cast<std::shared_ptr<PageFirstKeys>*>(owned); }, GConnectFlags{});
}

void ask_page_behind_keys(WindowRecord& record) {
  const std::shared_ptr<PageFirstKeys> keys = record.page_first_keys;
  if (!keys) return;
  const auto owned = [&keys] { return new std::shared_ptr<PageFirstKeys>(keys); };
  const auto release = [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<PageFirstKeys>*>(data); };
  g_signal_connect_data(record.view, "key-press-event", G_CALLBACK(on_view_key_press), owned(), release,
                        GConnectFlags{});
  // A new page process (after a crash, or the one a Reload of a hung page started) has been
  // asked nothing yet.
  g_signal_connect_data(record.view, "web-process-terminated",
                        G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                          (*static_cast<std::shared_ptr<PageFirstKeys>*>(data))->answers.answered();
                        }),
                        owned(), release, GConnectFlags{});
}

}  // namespace playnook::backend::gtk
