// Menu shortcuts as GTK delivers keys: in a non-Latin keyboard layout, on the frameless splash,
// and in the About panel (runs under Xvfb).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "backends/gtk/window_menu_bar.h"

namespace playnook::backend::gtk {
namespace {

struct Recorder {
  std::vector<std::string> done;
  MenuActions actions() {
    MenuActions a;
    a.quit = [this] { done.push_back("quit"); };
    a.close_focused_window = [this](GtkWindow*) { done.push_back("close"); };
    a.minimize_focused = [this](GtkWindow*) { done.push_back("minimize"); };
    a.zoom_focused = [this](GtkWindow*) { done.push_back("zoom"); };
    a.toggle_fullscreen_focused = [this](GtkWindow*) { done.push_back("fullscreen"); };
    a.reload = [this](GtkWindow*) { done.push_back("reload"); };
    a.undo = [this](GtkWindow*) { done.push_back("undo"); };
    a.redo = [this](GtkWindow*) { done.push_back("redo"); };
    return a;
  }
};

guint keycode_of(guint keyval) {
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (!gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count))
    return 0;
  const guint code = keys[0].keycode;
  g_free(keys);
  return code;
}

// Delivers a key press to `window` as the window system would, with the keyval the active
// layout group produced and the hardware key it came from.
void press(GtkWidget* window, guint keyval, guint keycode, int group, unsigned modifiers) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.hardware_keycode = static_cast<guint16>(keycode);
  event->key.group = static_cast<guint8>(group);
  event->key.state = modifiers;
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(window, event);
  gdk_event_free(event);
}

GtkWidget* window_with_shortcuts(Recorder& recorder, bool resizable, bool decorated) {
  auto menu = default_menu(AboutMetadata{"Playnook Arcade", "0.5.0", "", ""});
  EXPECT_TRUE(menu);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_resizable(GTK_WINDOW(window), resizable ? TRUE : FALSE);
  gtk_window_set_decorated(GTK_WINDOW(window), decorated ? TRUE : FALSE);
  install_menu_shortcuts(GTK_WINDOW(window), *menu, recorder.actions());
  gtk_widget_show(window);  // GTK hands key events only to a mapped window
  while (gtk_events_pending()) gtk_main_iteration();
  return window;
}

constexpr unsigned kControl = GDK_CONTROL_MASK;
constexpr unsigned kShiftControl = GDK_CONTROL_MASK | GDK_SHIFT_MASK;

struct KeyCase {
  const char* what;
  guint keyval;  // what the active layout group made of the key
  guint latin;   // the key, by its symbol in the Latin group
  int group;
  unsigned modifiers;
  const char* on_main;    // action in a resizable window with a frame, "" for none
  const char* on_splash;  // action in a fixed-size frameless window
};

const KeyCase kKeys[] = {
    {"Control+Q", GDK_KEY_q, GDK_KEY_q, 0, kControl, "quit", "quit"},
    {"Control+W", GDK_KEY_w, GDK_KEY_w, 0, kControl, "close", "close"},
    {"Control+M", GDK_KEY_m, GDK_KEY_m, 0, kControl, "minimize", ""},
    {"F11", GDK_KEY_F11, GDK_KEY_F11, 0, 0, "fullscreen", ""},
    {"Control+R", GDK_KEY_r, GDK_KEY_r, 0, kControl, "reload", "reload"},
    {"F5", GDK_KEY_F5, GDK_KEY_F5, 0, 0, "reload", "reload"},
    {"Shift+F5 is not bound", GDK_KEY_F5, GDK_KEY_F5, 0, GDK_SHIFT_MASK, "", ""},
    // A Russian layout group: the same keys make Cyrillic letters.
    {"Control+Й", GDK_KEY_Cyrillic_shorti, GDK_KEY_q, 1, kControl, "quit", "quit"},
    {"Control+Ц", GDK_KEY_Cyrillic_tse, GDK_KEY_w, 1, kControl, "close", "close"},
    {"Control+Ь", GDK_KEY_Cyrillic_softsign, GDK_KEY_m, 1, kControl, "minimize", ""},
    {"Control+К", GDK_KEY_Cyrillic_ka, GDK_KEY_r, 1, kControl, "reload", "reload"},
    {"Control+Я", GDK_KEY_Cyrillic_ya, GDK_KEY_z, 1, kControl, "undo", "undo"},
    {"Shift+Control+Я", GDK_KEY_Cyrillic_YA, GDK_KEY_z, 1, kShiftControl, "redo", "redo"},
    // A Latin letter counts as typed, wherever its key sits: a German Control+Y is not Control+Z.
    {"Control+Y on the Z key", GDK_KEY_y, GDK_KEY_z, 1, kControl, "", ""},
    {"Й without Control", GDK_KEY_Cyrillic_shorti, GDK_KEY_q, 1, 0, "", ""},
};

TEST(Shortcuts, MatchAcrossLayoutsAndOnlyWhereTheyMakeSense) {
  for (const KeyCase& key : kKeys) {
    const guint code = keycode_of(key.latin);
    ASSERT_NE(code, 0U) << key.what;
    for (const bool splash : {false, true}) {
      Recorder recorder;
      GtkWidget* window = window_with_shortcuts(recorder, !splash, !splash);
      press(window, key.keyval, code, key.group, key.modifiers);
      const std::string expected = splash ? key.on_splash : key.on_main;
      EXPECT_EQ(recorder.done, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected})
          << key.what << (splash ? " on the splash" : " on the main window");
      gtk_widget_destroy(window);
    }
  }
}

GtkWidget* open_about_panel() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* node = windows; node; node = node->next)
    if (GTK_IS_ABOUT_DIALOG(node->data)) found = GTK_WIDGET(node->data);
  g_list_free(windows);
  return found;
}

TEST(Shortcuts, QuitWorksFromTheAboutPanel) {
  std::vector<std::string> done;
  show_about_dialog(nullptr, AboutMetadata{"Playnook Arcade", "0.5.0", "", ""}, [&] { done.push_back("quit"); });
  GtkWidget* panel = open_about_panel();
  ASSERT_NE(panel, nullptr);
  gtk_widget_realize(panel);
  press(panel, GDK_KEY_q, keycode_of(GDK_KEY_q), 0, kControl);
  press(panel, GDK_KEY_Cyrillic_shorti, keycode_of(GDK_KEY_q), 1, kControl);
  EXPECT_EQ(done, (std::vector<std::string>{"quit", "quit"}));
  gtk_widget_destroy(panel);
}

}  // namespace
}  // namespace playnook::backend::gtk
