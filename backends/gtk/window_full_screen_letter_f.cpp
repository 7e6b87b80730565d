// In element full screen the letters f and F belong to the page; only Escape leaves.
//
// WebKitGTK's view (2.50) takes Escape, f and F as "leave full screen" while a page has an
// element in full screen: the view's own key handler asks the page to leave and the page never
// sees the key (measured: the window and the view's signal both get the press, the page gets no
// keydown and its full screen ends). Browsers leave on Escape only, and F is a common game key.
//
// While the page is in full screen, f and F go to the view as the Unicode keysyms of the same
// letters, which the view's check does not match: the page gets the keydown with the same key,
// code and text, and keypress and text input as usual. Those keysyms carry no legacy key code
// (keyCode and which read 0), so a script in every frame gives such a keydown the letter's code.
// Escape is left to the view.
//
// The same place gives a modifier key's own keyup its state after the release, as browsers do:
// the engine reads the modifiers a key event carries, and X11 and Wayland report those from
// before the event, so releasing Control gave a keyup with ctrlKey true (a game that rebuilds its
// modifier state from every event kept a stuck Control). Only the released modifier's own bit is
// cleared, and only on its own keyup; every other key is left as it is.
#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

namespace {

constexpr guint kUnicodeKeysymBase = 0x01000000;

// keyCode and which of a keydown or keyup of the letter F that arrived as its Unicode keysym.
constexpr const char* kLetterFKeyCode = R"JS((function () {
  'use strict';
  const fix = function (proto, name) {
    const original = Object.getOwnPropertyDescriptor(proto, name);
    if (!original || !original.get) return;
    const read = original.get;
    Object.defineProperty(proto, name, {
      configurable: true, enumerable: original.enumerable,
      get: function () {
        const value = read.call(this);
        if (value !== 0 || !(this instanceof KeyboardEvent) || this.code !== 'KeyF') return value;
        return this.key === 'f' || this.key === 'F' ? 70 : value;
      }
    });
  };
  fix(KeyboardEvent.prototype, 'keyCode');
  fix(UIEvent.prototype, 'which');
})();)JS";

gboolean on_view_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  const auto& record = *static_cast<const WindowRecord*>(data);
  if (record.element_full_screen && (event->keyval == GDK_KEY_f || event->keyval == GDK_KEY_F))
    event->keyval = kUnicodeKeysymBase + event->keyval;  // 'f' and 'F' are their own code points
  return FALSE;
}

// The modifier a modifier key sets, or 0 for any other key.
guint modifier_of(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return GDK_CONTROL_MASK;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return GDK_SHIFT_MASK;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R: return GDK_MOD1_MASK;
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R: return GDK_SUPER_MASK | GDK_MOD4_MASK;
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R: return GDK_META_MASK;
    default: return 0;
  }
}

gboolean on_view_key_release(GtkWidget*, GdkEventKey* event, gpointer) {
  event->state &= ~modifier_of(event->keyval);
  return FALSE;
}

}  // namespace

void keep_letter_f_in_element_full_screen(WindowRecord& record) {
  GtkWidget* view = GTK_WIDGET(record.view);
  g_signal_connect(view, "enter-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer data) -> gboolean {
                     static_cast<WindowRecord*>(data)->element_full_screen = true;
                     return FALSE;  // the view goes on to make its window full screen
                   }),
                   &record);
  g_signal_connect(view, "leave-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer data) -> gboolean {
                     static_cast<WindowRecord*>(data)->element_full_screen = false;
                     return FALSE;
                   }),
                   &record);
  // Before the view's own handler, which is where the letters are taken.
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_view_key_press), &record);
  g_signal_connect(view, "key-release-event", G_CALLBACK(on_view_key_release), nullptr);
  WebKitUserScript* script = webkit_user_script_new(kLetterFKeyCode, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(record.view), script);
  webkit_user_script_unref(script);
}

}  // namespace playnook::backend::gtk
