// The application menu as plain data: the standard items, their texts and shortcuts, and the
// default menu bar. Toolkit backends render it; nothing here knows about a toolkit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/expected.h"

namespace playnook::backend {

// Every item is one of these predefined commands; none is handled by the program itself.
enum class MenuItemKind {
  About,
  Services,
  Hide,
  HideOthers,
  Quit,
  CloseWindow,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Reload,  // the key window's page again; on its notice, the notice's button
  Back,    // the key window's page before; with none, from a page not the site's, the arcade
  ToggleFullScreen,
  Minimize,
  Zoom,
  Separator,
};

// "Command" is the macOS command key; backends for other systems map it (see linux_shortcut).
struct Modifiers {
  bool control = false;
  bool option = false;
  bool shift = false;
  bool command = false;
  bool operator==(const Modifiers&) const = default;
};

struct Shortcut {
  Modifiers modifiers;
  // A lower-case letter ("q") or a function-key name ("F11"); both are also the key's
  // name in the X keysym naming that GTK uses. A macOS-only shortcut may be a punctuation
  // character ("[", as AppKit's key equivalent); Linux keys are keysym names ("Left").
  std::string_view key;
  bool operator==(const Shortcut&) const = default;
};

// What the About panel shows. Empty copyright or publisher are left out of the panel.
struct AboutMetadata {
  std::string name;
  std::string version;
  std::string copyright;
  std::string publisher;
  bool operator==(const AboutMetadata&) const = default;
};

struct MenuItem {
  MenuItemKind kind = MenuItemKind::Separator;
  std::string text;                    // with "&" mnemonic markers; empty for a separator
  std::optional<Shortcut> shortcut;    // the macOS shortcut
  std::optional<AboutMetadata> about;  // only on the About item
};

struct Submenu {
  std::string title;
  std::string identifier;  // empty unless the host must find this submenu again
  std::vector<MenuItem> items;
};

struct Menu {
  std::vector<Submenu> submenus;  // left to right
};

inline constexpr std::string_view kWindowMenuId = "__kestrel_window_menu__";
inline constexpr std::string_view kHelpMenuId = "__kestrel_help_menu__";

// Default text of a kind; About, Hide and Quit name the application. Empty for a separator.
std::string default_text(MenuItemKind kind, std::string_view app_name);
// The kind's macOS shortcut, if it has one.
std::optional<Shortcut> default_shortcut(MenuItemKind kind);
MenuItem make_item(MenuItemKind kind, std::string_view app_name);

// The text as shown: a single "&" is dropped, "&&" shows as "&".
std::string displayed_text(std::string_view text);
// The same text in the "_" mnemonic syntax (GTK and others): "&x" becomes "_x", "&&" becomes
// "&", and a literal "_" is doubled so it stays visible.
std::string underscore_mnemonics(std::string_view text);
// "Shift-Command-Z" style, modifiers in the order Control, Option, Shift, Command.
std::string shortcut_text(const Shortcut& shortcut);

// Services, Hide and Hide Others act on the macOS application as a whole (the Services
// submenu, hiding all of an application's windows); Linux desktops have no such thing, so
// those items stay in the model but are not rendered there.
bool shown_on_linux(MenuItemKind kind);
// The Linux shortcut of a kind: Command becomes Control, full screen is F11 as in every
// Linux application. None for items not shown on Linux.
std::optional<Shortcut> linux_shortcut(MenuItemKind kind);
// A second Linux key for the same command, bound but not displayed: F5 reloads, as in every
// Linux browser. (Back's Linux key is Alt+Left, as in every Linux browser, in place of Command-[,
// which no Linux application uses.)
std::optional<Shortcut> linux_second_shortcut(MenuItemKind kind);
// The items of a submenu as rendered on Linux: hidden kinds removed, and the separators that
// would then be leading, trailing or doubled removed too.
std::vector<MenuItem> linux_items(const Submenu& submenu);

// What a window command needs to know about the window it would act on.
struct WindowTraits {
  bool resizable = true;
  bool decorated = true;
};

// Whether a command acts on a window with these traits. Full screen and zoom change the
// window's size, so they need a resizable window; minimising needs a window with a frame (a
// frameless window such as the splash is a panel, not something to put away). Every other
// command acts on any window: quit, close and the editing commands included.
bool acts_on_window(MenuItemKind kind, WindowTraits window);

// The submenu with this identifier, or nullptr.
const Submenu* find_submenu(const Menu& menu, std::string_view identifier);

// The default menu bar: the application submenu (titled with the application name), File,
// Edit, View, Window and Help. Fails when a text cannot be shown (not UTF-8, or holding a NUL
// or other control character).
Expected<Menu> default_menu(const AboutMetadata& about);

}  // namespace playnook::backend
