#include "backends/gtk/window_menu_bar.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace playnook::backend::gtk {

namespace {

// Hands `data` to a signal connection, which deletes it when the connection goes away
// (handler disconnected or object finalised).
template <class T>
void connect_owned(gpointer instance, const char* signal, GCallback handler, std::unique_ptr<T> data) {
  g_signal_connect_data(
      instance, signal, handler, data.release(),
      [](gpointer owned, GClosure*) { std::unique_ptr<T>(static_cast<T*>(owned)).reset(); }, GConnectFlags{});
}

struct GdkShortcut {
  guint keyval = 0;
  GdkModifierType modifiers{};
};

std::optional<GdkShortcut> to_gdk(const std::optional<Shortcut>& shortcut) {
  if (!shortcut) return std::nullopt;
  const guint keyval = gdk_keyval_from_name(std::string(shortcut->key).c_str());
  if (keyval == GDK_KEY_VoidSymbol || keyval == 0) return std::nullopt;
  unsigned mask = 0;
  if (shortcut->modifiers.control || shortcut->modifiers.command) mask |= GDK_CONTROL_MASK;
  if (shortcut->modifiers.shift) mask |= GDK_SHIFT_MASK;
  if (shortcut->modifiers.option) mask |= GDK_MOD1_MASK;
  return GdkShortcut{gdk_keyval_to_lower(keyval), static_cast<GdkModifierType>(mask)};
}

bool is_editing(MenuItemKind kind) {
  switch (kind) {
    case MenuItemKind::Undo:
    case MenuItemKind::Redo:
    case MenuItemKind::Cut:
    case MenuItemKind::Copy:
    case MenuItemKind::Paste:
    case MenuItemKind::SelectAll: return true;
    default: return false;
  }
}

WindowTraits traits_of(GtkWindow* window) {
  return WindowTraits{gtk_window_get_resizable(window) != FALSE, gtk_window_get_decorated(window) != FALSE};
}

// Runs the action of `item` for `window`. False when the action has no callback, or when the
// command does not act on a window like this one.
bool perform(const MenuActions& actions, const MenuItem& item, GtkWindow* window) {
  if (window != nullptr && !acts_on_window(item.kind, traits_of(window))) return false;
  auto run = [window](const std::function<void(GtkWindow*)>& action) {
    if (!action) return false;
    action(window);
    return true;
  };
  switch (item.kind) {
    case MenuItemKind::About:
      if (!actions.about) return false;
      actions.about(window, item.about.value_or(AboutMetadata{}));
      return true;
    case MenuItemKind::Quit:
      if (!actions.quit) return false;
      actions.quit();
      return true;
    case MenuItemKind::CloseWindow: return run(actions.close_focused_window);
    case MenuItemKind::Undo: return run(actions.undo);
    case MenuItemKind::Redo: return run(actions.redo);
    case MenuItemKind::Cut: return run(actions.cut);
    case MenuItemKind::Copy: return run(actions.copy);
    case MenuItemKind::Paste: return run(actions.paste);
    case MenuItemKind::SelectAll: return run(actions.select_all);
    case MenuItemKind::Reload: return run(actions.reload);
    case MenuItemKind::Back: return run(actions.back);
    case MenuItemKind::ToggleFullScreen: return run(actions.toggle_fullscreen_focused);
    case MenuItemKind::Minimize: return run(actions.minimize_focused);
    case MenuItemKind::Zoom: return run(actions.zoom_focused);
    case MenuItemKind::Services:
    case MenuItemKind::Hide:
    case MenuItemKind::HideOthers:
    case MenuItemKind::Separator: return false;
  }
  return false;
}

// ---- menu bar ----

struct ItemActivation {
  MenuItem item;
  std::shared_ptr<const MenuActions> actions;
};

void on_item_activate(GtkMenuItem* widget, gpointer data) {
  const auto& activation = *static_cast<const ItemActivation*>(data);
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(widget));
  GtkWindow* window = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  // An item inside a popped-up menu has the menu's own popup window as its toplevel; the
  // window that matters is the one holding the menu bar.
  if (GtkWidget* menu = gtk_widget_get_parent(GTK_WIDGET(widget)); menu && GTK_IS_MENU(menu)) {
    if (GtkWidget* attach = gtk_menu_get_attach_widget(GTK_MENU(menu))) {
      if (GtkWidget* owner = gtk_widget_get_toplevel(attach); GTK_IS_WINDOW(owner)) window = GTK_WINDOW(owner);
    }
  }
  perform(*activation.actions, activation.item, window);
}

GtkWidget* build_item(const MenuItem& item, const std::shared_ptr<const MenuActions>& actions) {
  if (item.kind == MenuItemKind::Separator) return gtk_separator_menu_item_new();
  GtkWidget* widget = gtk_menu_item_new_with_mnemonic(underscore_mnemonics(item.text).c_str());
  // Shown only: the key itself is handled by install_menu_shortcuts, so that it also works in
  // windows without a menu bar and so that editing keys reach the web view first.
  if (const auto shortcut = to_gdk(linux_shortcut(item.kind))) {
    if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget)); label && GTK_IS_ACCEL_LABEL(label)) {
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), shortcut->keyval, shortcut->modifiers);
    }
  }
  connect_owned(widget, "activate", G_CALLBACK(on_item_activate),
                std::make_unique<ItemActivation>(ItemActivation{item, actions}));
  return widget;
}

// ---- shortcuts ----

struct Binding {
  GdkShortcut key;
  MenuItem item;
};

struct ShortcutTable {
  std::vector<Binding> bindings;
  MenuActions actions;
};

const Binding* find_binding(const ShortcutTable& table, guint keyval, unsigned modifiers) {
  keyval = gdk_keyval_to_lower(keyval);
  for (const Binding& binding : table.bindings) {
    if (binding.key.keyval == keyval && binding.key.modifiers == modifiers) return &binding;
  }
  return nullptr;
}

// A key whose character lies outside ASCII comes from a non-Latin layout (Cyrillic, Greek,
// Hebrew...). A Latin character is taken as typed, so that Control+Y in a German layout stays
// Control+Y even though it sits where the US layout has Z.
bool from_non_latin_layout(guint keyval) { return gdk_keyval_to_unicode(keyval) > 0x7f; }

// Matches as GTK's own accelerators do: the key as typed, or else, for a key of a non-Latin
// layout, the same physical key in the other layout groups, so Control+Q still quits while a
// Russian layout turns that key into "Й".
const Binding* find_binding(const ShortcutTable& table, const GdkEventKey& event) {
  const unsigned modifiers = event.state & gtk_accelerator_get_default_mod_mask();
  if (const Binding* typed = find_binding(table, event.keyval, modifiers)) return typed;
  if (!from_non_latin_layout(event.keyval)) return nullptr;
  GdkKeymap* keymap = gdk_keymap_get_for_display(event.window != nullptr ? gdk_window_get_display(event.window)
                                                                         : gdk_display_get_default());
  GdkKeymapKey* keys = nullptr;
  guint* keyvals = nullptr;
  gint count = 0;
  if (!gdk_keymap_get_entries_for_keycode(keymap, event.hardware_keycode, &keys, &keyvals, &count)) return nullptr;
  const Binding* found = nullptr;
  for (gint i = 0; i < count && found == nullptr; ++i) {
    // The key's unshifted symbol in each other group; Shift is part of the binding itself.
    if (keys[i].group == event.group || keys[i].level != 0) continue;
    found = find_binding(table, keyvals[i], modifiers);
  }
  g_free(keys);
  g_free(keyvals);
  return found;
}

// Connected before the window's own key handling, which would otherwise hand the key to the
// focused widget only after the window's accelerators.
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  const auto& table = *static_cast<const ShortcutTable*>(data);
  const Binding* binding = find_binding(table, *event);
  if (binding == nullptr) return FALSE;
  GtkWindow* window = GTK_WINDOW(widget);
  if (is_editing(binding->item.kind)) {
    // The focused widget (the web view, or a text entry) knows these keys itself and lets the
    // page see them; the callback is for when nothing focused takes the key.
    if (gtk_window_propagate_key_event(window, event)) return TRUE;
    perform(table.actions, binding->item, window);
    return TRUE;
  }
  return perform(table.actions, binding->item, window) ? TRUE : FALSE;
}

}  // namespace

GtkWidget* build_menu_bar(const Menu& menu, const MenuActions& actions) {
  const auto shared_actions = std::make_shared<const MenuActions>(actions);
  GtkWidget* bar = gtk_menu_bar_new();
  for (const Submenu& submenu : menu.submenus) {
    const std::vector<MenuItem> items = linux_items(submenu);
    if (items.empty()) continue;  // the Help menu: on Linux there is no help search to put in it
    GtkWidget* title = gtk_menu_item_new_with_mnemonic(underscore_mnemonics(submenu.title).c_str());
    GtkWidget* dropdown = gtk_menu_new();
    for (const MenuItem& item : items)
      gtk_menu_shell_append(GTK_MENU_SHELL(dropdown), build_item(item, shared_actions));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), dropdown);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
  }
  gtk_widget_show_all(bar);
  return bar;
}

void install_menu_shortcuts(GtkWindow* window, const Menu& menu, const MenuActions& actions) {
  auto table = std::make_unique<ShortcutTable>();
  table->actions = actions;
  for (const Submenu& submenu : menu.submenus) {
    for (const MenuItem& item : linux_items(submenu)) {
      for (const auto& shortcut : {linux_shortcut(item.kind), linux_second_shortcut(item.kind)}) {
        const auto key = to_gdk(shortcut);
        if (!key) continue;
        const bool known = std::any_of(table->bindings.begin(), table->bindings.end(), [&](const Binding& b) {
          return b.key.keyval == key->keyval && b.key.modifiers == key->modifiers;
        });
        if (!known) table->bindings.push_back({*key, item});  // Close Window is in two submenus
      }
    }
  }
  connect_owned(window, "key-press-event", G_CALLBACK(on_key_press), std::move(table));
}

void show_about_dialog(GtkWindow* parent, const AboutMetadata& about, std::function<void()> quit) {
  // The single open panel; cleared by GLib when the panel is destroyed.
  static GtkWidget* open_panel = nullptr;
  if (open_panel != nullptr) {
    gtk_window_present(GTK_WINDOW(open_panel));
    return;
  }
  GtkWidget* panel = gtk_about_dialog_new();
  GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(panel);
  gtk_about_dialog_set_program_name(dialog, about.name.c_str());
  gtk_about_dialog_set_version(dialog, about.version.c_str());
  if (!about.copyright.empty()) gtk_about_dialog_set_copyright(dialog, about.copyright.c_str());
  if (!about.publisher.empty()) gtk_about_dialog_set_comments(dialog, about.publisher.c_str());
  if (parent != nullptr) {
    // Without an icon of its own the panel shows the default window icon, if one is set.
    if (GdkPixbuf* icon = gtk_window_get_icon(parent)) gtk_about_dialog_set_logo(dialog, icon);
    gtk_window_set_transient_for(GTK_WINDOW(panel), parent);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(panel), TRUE);
  }
  g_signal_connect(panel, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  // The panel is a window of its own: Quit has to work while it has the focus too.
  if (quit) {
    MenuActions panel_actions;
    panel_actions.quit = std::move(quit);
    const Menu quit_only{{Submenu{"", "", {make_item(MenuItemKind::Quit, about.name)}}}};
    install_menu_shortcuts(GTK_WINDOW(panel), quit_only, panel_actions);
  }
  open_panel = panel;
  g_object_add_weak_pointer(G_OBJECT(panel), reinterpret_cast<gpointer*>(&open_panel));
  gtk_window_present(GTK_WINDOW(panel));
}

}  // namespace playnook::backend::gtk
