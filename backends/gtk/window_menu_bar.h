// GTK rendering of the application menu, its keyboard shortcuts, and the About panel.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "runtime/backend/menu_model.h"

namespace playnook::backend::gtk {

// What the menu's commands do. The window argument is the window the command came from: the
// menu bar's own window, or the window that received the shortcut. An empty callback makes its
// command do nothing.
struct MenuActions {
  std::function<void()> quit;
  std::function<void(GtkWindow*)> close_focused_window;
  std::function<void(GtkWindow*)> minimize_focused;
  std::function<void(GtkWindow*)> zoom_focused;  // toggles maximised
  std::function<void(GtkWindow*)> toggle_fullscreen_focused;
  std::function<void(GtkWindow*, const AboutMetadata&)> about;
  std::function<void(GtkWindow*)> reload;  // the window's page, or its notice's button
  std::function<void(GtkWindow*)> back;    // the window's page before, or the arcade
  // Editing commands for the window's web view. The shortcuts of these go to the focused widget
  // first (see install_menu_shortcuts); the callbacks run from the menu items, and from the
  // shortcuts only when no focused widget took the key.
  std::function<void(GtkWindow*)> undo;
  std::function<void(GtkWindow*)> redo;
  std::function<void(GtkWindow*)> cut;
  std::function<void(GtkWindow*)> copy;
  std::function<void(GtkWindow*)> paste;
  std::function<void(GtkWindow*)> select_all;
};

// A GtkMenuBar (floating reference, for packing into the window) with the submenus and items
// that Linux shows, mnemonics underlined and each item's shortcut displayed. Submenus with
// nothing to show on Linux are left out. The shortcuts themselves are not bound here: call
// install_menu_shortcuts on the window too.
GtkWidget* build_menu_bar(const Menu& menu, const MenuActions& actions);

// Makes the menu's Linux shortcuts (and F11, and F5 beside Control+R) work in `window`, whether or not it shows the
// menu bar, in every keyboard layout (a key of a non-Latin layout is matched by its place on
// the keyboard). Commands that make no sense for the window (see acts_on_window) do nothing. Commands of the window and
// application (quit, close, minimise, full screen) take the key before the page sees it; editing shortcuts
// (Control-Z/X/C/V/A, Shift-Control-Z) go to the focused widget first, so the web view performs them natively and the
// page still sees the key, and the editing callback runs only if nothing focused took the key.
void install_menu_shortcuts(GtkWindow* window, const Menu& menu, const MenuActions& actions);

// The standard About panel with the program name and version; copyright and publisher only
// when not empty. One panel at a time: a second call brings the open one to the front. `quit`
// (may be empty) is what the Quit shortcut does while the panel has the focus.
void show_about_dialog(GtkWindow* parent, const AboutMetadata& about, std::function<void()> quit = {});

}  // namespace playnook::backend::gtk
